/*
 * Tests the A_TypeBase layer between a VST 2 host and an effect, using a small probe effect with
 * three parameters. Most calls go through the probe's AEffect callbacks, as a host would make
 * them, so the base's checks run before the probe's overrides. The tests cover the on/off and
 * tenths texts, the parameter-property helpers, exceptions caught at each host entry point, guards
 * on block lengths and channel arrays, filtering of sample rates, and ProgramBank's naming and
 * index bounds.
 */
#include "framework/A_TypeBase.h"
#include "framework/ProgramBank.h"
#include "framework/ProgramRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
    // Host callback that answers 2400 to audioMasterVersion and 0 to every other opcode.
    VstIntPtr answeringHost (AEffect*, int opcode, int, VstIntPtr, void*, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    // Three parameter values, starting at 1, 0.25 and 0, and a name field of 28 bytes.
    class ProbeProgram final : public ProgramRecord<3, 28>
    {
    public:
        ProbeProgram() : ProgramRecord ({ 1.0f, 0.25f, 0.0f }) {}
    };

    /** A minimal effect: On/Off, a stepped value and an integer range, plus
        a way to make its entries throw. */
    class ProbeEffect final : public A_TypeBase
    {
    public:
        // Registers the bank's program count and three parameters; the later checks rely on one
        // input and one output channel.
        ProbeEffect() : A_TypeBase (answeringHost, ProgramBank<ProbeProgram>::size, 3)
        {
            setNumInputs (1);
            setNumOutputs (1);
        }

        // When set, each override that checks this flag throws, so tests can see whether the base
        // lets the exception reach the host.
        bool throwEverywhere = false;

        void setParameter (VstInt32 index, float value) override
        {
            if (throwEverywhere)
                throw std::runtime_error ("setParameter");

            // Writes go to the current program; an index outside 0..2 is ignored.
            if (index >= 0 && index < 3)
                programs[getProgram()].values[index] = value;
        }

        float getParameter (VstInt32 index) override
        {
            if (throwEverywhere)
                throw std::runtime_error ("getParameter");

            return index >= 0 && index < 3 ? programs[getProgram()].values[index] : 0.0f;
        }

        // Only parameter 1 has a label; PropertyHelpers expects "ms" in that parameter's
        // properties.
        void getParameterLabel (VstInt32 index, char* text) override
        {
            if (index == 1)
                writeParameterText ("ms", text);
        }

        void getParameterDisplay (VstInt32 index, char* text) override
        {
            if (throwEverywhere)
                throw std::runtime_error ("display");

            // writeTenths shows ten times the value, so the default 0.25 reads "2.500000".
            if (index == 0)
                writeOnOff (getParameter (0), text);
            else if (index == 1)
                writeTenths (getParameter (1), text);
        }

        bool getParameterProperties (VstInt32 index, VstParameterProperties* p) override
        {
            // clearPropertiesFor rejects a null pointer and any index above 2 or below 0, and
            // leaves the record untouched in that case.
            if (! clearPropertiesFor (index, 2, p))
                return false;

            switch (index)
            {
                case 0:  return describeSwitch (index, *p);
                case 1:  return describeFloatStep (index, *p, 0.01f);
                default: return describeIntegerRange (index, *p, 0, 26, 1);
            }
        }

        // Records the length and fills the first output with 1.0, so tests can tell whether the
        // base forwarded a block and with what length.
        void processDoubleReplacing (double**, double** outputs, VstInt32 n) override
        {
            if (throwEverywhere)
                throw std::runtime_error ("process");

            lastBlockLength = n;

            for (VstInt32 i = 0; i < n; ++i)
                outputs[0][i] = 1.0;
        }

        // -1 means no block has reached the effect yet.
        VstInt32 lastBlockLength = -1;

    private:
        ProgramBank<ProbeProgram> programs;
    };

    // Prefills 16 bytes with '#' and returns all 16, so a test can see exactly how many bytes the
    // display call wrote, terminator and zero fill included.
    std::string display (AEffect* e, VstInt32 index)
    {
        char text[16];
        std::memset (text, '#', sizeof (text));
        e->dispatcher (e, effGetParamDisplay, index, 0, text, 0.0f);
        return std::string (text, sizeof (text));
    }
}

TEST (A_TypeBase, OnOffAndTenthsTexts)
{
    auto* probe = new ProbeEffect();
    AEffect* e = probe->getAeffect();

    // The text is zero-filled to 8 bytes and the remaining 8 stay '#'; a value of 0.9999 already
    // reads "off".
    EXPECT_EQ (display (e, 0), std::string ("on\0\0\0\0\0\0\0#######", 16));
    e->setParameter (e, 0, 0.9999f);
    EXPECT_EQ (display (e, 0), std::string ("off\0\0\0\0\0\0#######", 16));
    e->setParameter (e, 0, 1.0f);
    EXPECT_EQ (display (e, 0).substr (0, 2), "on");

    EXPECT_EQ (display (e, 1).substr (0, 9), std::string ("2.500000\0", 9));

    EXPECT_EQ (e->dispatcher (e, effClose, 0, 0, nullptr, 0.0f), 1);
}

TEST (A_TypeBase, PropertyHelpers)
{
    auto* probe = new ProbeEffect();
    VstParameterProperties p;

    EXPECT_TRUE (probe->getParameterProperties (0, &p));
    EXPECT_EQ (p.flags, kVstParameterIsSwitch);
    EXPECT_EQ (p.label[0], 0);

    EXPECT_TRUE (probe->getParameterProperties (1, &p));
    EXPECT_EQ (p.flags, kVstParameterUsesFloatStep);
    EXPECT_EQ (p.stepFloat, 0.01f);
    EXPECT_STREQ (p.label, "ms");

    EXPECT_TRUE (probe->getParameterProperties (2, &p));
    EXPECT_EQ (p.flags, kVstParameterUsesIntegerMinMax);
    EXPECT_EQ (p.minInteger, 0);
    EXPECT_EQ (p.maxInteger, 26);
    EXPECT_EQ (p.stepInteger, 1);

    // The 0x5a fill shows whether a rejected call wrote anything into the record.
    std::memset (&p, 0x5a, sizeof (p));
    EXPECT_FALSE (probe->getParameterProperties (3, &p));
    EXPECT_FALSE (probe->getParameterProperties (-1, &p));
    EXPECT_EQ ((unsigned char) p.label[0], 0x5a);
    EXPECT_FALSE (probe->getParameterProperties (0, nullptr));

    EXPECT_EQ (probe->getTypeCode(), 1);
    EXPECT_EQ (probe->getAuxBusIndex(), -1);
    delete probe;
}

// Every throwing entry is contained: setParameter and processing return normally, getParameter
// yields 0 and the display dispatch returns 0.
TEST (A_TypeBase, NothingUnwindsIntoTheHost)
{
    auto* probe = new ProbeEffect();
    AEffect* e = probe->getAeffect();
    probe->throwEverywhere = true;

    double out[4] = {};
    double* outputs[] = { out };
    char text[16] = {};

    EXPECT_NO_THROW (e->setParameter (e, 0, 0.5f));
    EXPECT_EQ (e->getParameter (e, 0), 0.0f);
    EXPECT_EQ (e->dispatcher (e, effGetParamDisplay, 0, 0, text, 0.0f), 0);
    EXPECT_NO_THROW (e->processDoubleReplacing (e, outputs, outputs, 4));

    probe->throwEverywhere = false;
    e->dispatcher (e, effClose, 0, 0, nullptr, 0.0f);
}

TEST (A_TypeBase, NegativeBlockLengthsCountAsEmpty)
{
    auto probe = std::make_unique<ProbeEffect>();
    AEffect* e = probe->getAeffect();
    double out[4] = {};
    double* outputs[] = { out };

    // A negative length reaches the effect as 0, so no output sample is written.
    e->processDoubleReplacing (e, outputs, outputs, -3);
    EXPECT_EQ (probe->lastBlockLength, 0);
    EXPECT_EQ (out[0], 0.0);
}

TEST (A_TypeBase, BlocksWithoutChannelArraysAreNotProcessed)
{
    auto probe = std::make_unique<ProbeEffect>();
    AEffect* e = probe->getAeffect();
    double out[4] = {};
    double* channels[] = { out };
    double* missing[] = { nullptr };

    // A null channel array, or a null first channel in either array, stops the block before the
    // effect sees it.
    e->processDoubleReplacing (e, nullptr, channels, 4);
    e->processDoubleReplacing (e, channels, nullptr, 4);
    e->processDoubleReplacing (e, missing, channels, 4);
    e->processDoubleReplacing (e, channels, missing, 4);
    EXPECT_EQ (probe->lastBlockLength, -1);
    EXPECT_EQ (out[0], 0.0);

    e->processDoubleReplacing (e, channels, channels, 4);
    EXPECT_EQ (probe->lastBlockLength, 4);
}

TEST (A_TypeBase, OnlyUsableSampleRatesReachTheEffect)
{
    // Rates from 8000 to 768000 are accepted; zero, negative, 999, 1e7, infinity and NaN are not.
    const struct { float rate; bool usable; } rows[] = {
        { 44100.0f, true }, { 48000.5f, true }, { 8000.0f, true }, { 768000.0f, true },
        { 0.0f, false }, { -48000.0f, false }, { 999.0f, false }, { 1.0e7f, false },
        { std::numeric_limits<float>::infinity(), false }, { std::numeric_limits<float>::quiet_NaN(), false },
    };

    for (const auto& row : rows)
    {
        auto probe = std::make_unique<ProbeEffect>();
        AEffect* e = probe->getAeffect();
        e->dispatcher (e, effSetSampleRate, 0, 0, nullptr, row.rate);
        // A rejected rate leaves getSampleRate at its earlier value, which differs from every
        // rejected row, NaN included since NaN never compares equal.
        EXPECT_EQ (probe->getSampleRate() == row.rate, row.usable) << row.rate;
    }
}

TEST (ProgramBank, NamesAreNumberedCutAndBounded)
{
    ProgramBank<ProbeProgram> bank;
    char text[64];

    // A program without a name shows "Init" followed by its 1-based number, so index 11 shows
    // "Init 12".
    bank.writeDisplayName (11, text);
    EXPECT_STREQ (text, "Init 12");

    bank.setName (11, "InitX");
    bank.writeDisplayName (11, text);
    EXPECT_STREQ (text, "InitX");

    bank.setName (11, "abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_STREQ (bank[11].name, "abcdefghijklmnopqrstuvwxyz0");     // 27 characters in a 28-byte field

    std::memset (text, '#', sizeof (text));
    EXPECT_TRUE (bank.copyName (11, text));
    EXPECT_STREQ (text, "abcdefghijklmnopqrstuvw");                 // 23 for the host's 24 bytes
    EXPECT_EQ (text[24], '#');

    // Index 16 is past the bank's end, so copyName fails; setName at 16 or -1 is ignored and
    // leaves program 0's values as they were.
    EXPECT_FALSE (bank.copyName (16, text));
    bank.setName (16, "x");
    bank.setName (-1, "x");
    EXPECT_EQ (bank[0].values[1], 0.25f);
}
