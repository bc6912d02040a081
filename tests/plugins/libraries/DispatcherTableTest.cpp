/*
 * Loads each of the eight effect libraries and checks what the VST dispatcher returns: product and
 * vendor strings, version, category and other common answers, and the program index rules. It also
 * compares one parameter-properties record per parameter with the table below, probes past the
 * last parameter, checks that values are stored unclamped and, where present, checks the on/off
 * display threshold. Each table entry drives one case of a value-parameterized suite named after
 * its file.
 */
#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace plugin_test;

// What the host's dispatcher calls get from each effect: the common answers,
// the parameter-properties records row by row, the on/off rule and unclamped
// values.
namespace
{
    // One expected parameter-properties row. Fields left out take their defaults, so a row also
    // checks that an unused step, label or integer range comes back as zero or empty.
    struct Properties
    {
        VstInt32 flags;       // 0: the effect answers false
        float step = 0.0f;
        const char* label = "";
        VstInt32 minimum = 0, maximum = 0, integerStep = 0;
    };

    // none marks a parameter for which the effect answers 0. onOff, tenths and milliseconds are
    // shared rows reused across the table.
    constexpr VstInt32 none = 0;
    constexpr Properties onOff { kVstParameterIsSwitch };
    constexpr Properties tenths { kVstParameterUsesFloatStep, 0.01f };
    constexpr Properties milliseconds { kVstParameterUsesFloatStep, 0.01f, "ms" };
    constexpr Properties noProperties { none };

    // hasOnOff says whether parameter 0 switches between off and on in its display. parameters
    // holds one row per parameter, and its size must equal numParams.
    struct Effect
    {
        const char* file;
        const char* product;
        const char* vendor;
        bool hasOnOff;
        std::vector<Properties> parameters;
    };

    // Product strings may repeat across files, as for EFX2 and EFX5; each entry is told apart by
    // its file.
    const Effect effects[] = {
        { "EFX1", "Echolite", "ARDVANE Corp.", true,
          { onOff, milliseconds, tenths, tenths, tenths, onOff, onOff,
            { kVstParameterUsesIntegerMinMax, 0.0f, "", 0, 26, 1 }, noProperties, noProperties } },
        { "EFX2", "A-FERN", "ARDVANE Corporation", true,
          { onOff, { kVstParameterUsesFloatStep, 1.0f }, { kVstParameterUsesFloatStep, 1.0f, " : 1" },
            { kVstParameterUsesFloatStep, 1.0f, "ms" }, { kVstParameterUsesFloatStep, 1.0f, "ms" } } },
        { "EFX3", "Hall", "ARDVANE Corporation", true,
          { onOff, tenths, milliseconds, tenths, tenths, noProperties, noProperties, noProperties, noProperties } },
        { "EFX4", "Isolator", "ARDVANE Corporation", false,
          { noProperties, { kVstParameterUsesFloatStep, 0.01f, "Hz" } } },
        { "EFX5", "A-FERN", "ARDVANE Corporation", true,
          { onOff, tenths, { kVstParameterUsesFloatStep, 0.01f, " : 1" }, tenths, milliseconds } },
        { "EFX6", "Mixer", "ARDVANE Corporation", false,
          { noProperties, { kVstParameterUsesFloatStep, 1.0f, "dB" }, { kVstParameterUsesFloatStep, 1.0f, "dB" },
            { kVstParameterUsesFloatStep, 1.0f }, { kVstParameterUsesFloatStep, 1.0f } } },
        { "EFX7", "Plate", "ARDVANE Corporation", true,
          { onOff, tenths, milliseconds, tenths, tenths, noProperties } },
        { "EFX8", "Room", "ARDVANE Corporation", true,
          { onOff, tenths, milliseconds, tenths, tenths, noProperties, noProperties, noProperties, noProperties } },
    };

    class DispatcherTable : public ::testing::TestWithParam<Effect> {};

    // Scans every byte of the record, padding included, to tell a cleared record (all 0) from one
    // left untouched (all 0xab).
    bool allBytesAre (const VstParameterProperties& record, unsigned char value)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (&record);

        for (size_t i = 0; i < sizeof (record); ++i)
            if (bytes[i] != value)
                return false;

        return true;
    }
}

TEST_P (DispatcherTable, AnswersAsTheHostExpects)
{
    const Effect& expected = GetParam();
    PluginLibrary library (expected.file);
    ASSERT_TRUE (library.isLoaded()) << library.getError();
    FakeHost host;
    PluginInstance effect (library, host);
    ASSERT_TRUE (effect.isValid());
    effect.prepare (44100.0f);

    EXPECT_EQ (effect.productString(), expected.product);
    EXPECT_EQ (effect.vendorString(), expected.vendor);
    // Every library must report vendor version 1000, the effect category, no MIDI input, no chunk,
    // no tail and zero initial delay.
    EXPECT_EQ (effect.dispatch (effGetVendorVersion), 1000);
    EXPECT_EQ (effect.dispatch (effGetPlugCategory), kPlugCategEffect);
    char question[] = "receiveVstMidiEvent";
    EXPECT_EQ (effect.dispatch (effCanDo, 0, 0, question), 0);
    EXPECT_EQ (effect.dispatch (effGetChunk), 0);
    EXPECT_EQ (effect.dispatch (effGetTailSize), 0);
    EXPECT_EQ (effect.get()->initialDelay, 0);

    // A program change only moves the index; indexes outside the bank are ignored.
    effect.setProgram (3);
    EXPECT_EQ (effect.getProgram(), 3);
    // 16 is one past the last index and -1 is below the first; both must leave 3 in place.
    effect.setProgram (16);
    effect.setProgram (-1);
    EXPECT_EQ (effect.getProgram(), 3);
    // Slot 3 reads "Init 4" from the current-program query, while the indexed query returns "Init"
    // for the same slot.
    EXPECT_EQ (effect.programName(), "Init 4");
    EXPECT_EQ (effect.programNameIndexed (3), "Init");

    const auto count = (VstInt32) expected.parameters.size();
    ASSERT_EQ (effect.get()->numParams, count);

    for (VstInt32 index = 0; index < count; ++index)
    {
        SCOPED_TRACE (index);
        const Properties& row = expected.parameters[(size_t) index];
        VstParameterProperties record;
        // Filling the record with 0xab first shows which bytes the effect wrote. A supported
        // parameter must set every compared field, and an unsupported one must zero the whole
        // record.
        std::memset (&record, 0xab, sizeof (record));
        const auto answer = effect.dispatch (effGetParameterProperties, index, 0, &record);

        if (row.flags == none)
        {
            EXPECT_EQ (answer, 0);
            EXPECT_TRUE (allBytesAre (record, 0)) << "a record without properties is cleared";
            continue;
        }

        EXPECT_EQ (answer, 1);
        EXPECT_EQ (record.flags, row.flags);
        EXPECT_EQ (record.stepFloat, row.step);
        EXPECT_STREQ (record.label, row.label);
        EXPECT_EQ (record.minInteger, row.minimum);
        EXPECT_EQ (record.maxInteger, row.maximum);
        EXPECT_EQ (record.stepInteger, row.integerStep);
        // No row has a short label, so it must be empty for every supported parameter.
        EXPECT_STREQ (record.shortLabel, "");
    }

    // Beyond the last parameter, or without a record, nothing is touched.
    VstParameterProperties record;
    std::memset (&record, 0xab, sizeof (record));
    EXPECT_EQ (effect.dispatch (effGetParameterProperties, count, 0, &record), 0);
    EXPECT_EQ (effect.dispatch (effGetParameterProperties, -1, 0, &record), 0);
    // After both out-of-range calls every byte must still be 0xab.
    EXPECT_TRUE (allBytesAre (record, 0xab));
    EXPECT_EQ (effect.dispatch (effGetParameterProperties, 1, 0, nullptr), 0);
    // Name and display past the last parameter must match PluginInstance::untouched(), and the
    // value read there must be 0.
    EXPECT_EQ (effect.parameterName (count), PluginInstance::untouched());
    EXPECT_EQ (effect.parameterDisplay (count), PluginInstance::untouched());
    EXPECT_EQ (effect.getParameter (count), 0.0f);

    // Values are stored as given, even outside 0..1.
    effect.setParameter (1, 1.7f);
    EXPECT_EQ (effect.getParameter (1), 1.7f);

    if (expected.hasOnOff)
    {
        // 0.9999 still displays off; of these two values, only 1.0 turns parameter 0 on.
        effect.setParameter (0, 0.9999f);
        EXPECT_EQ (effect.parameterDisplay (0), "off");
        effect.setParameter (0, 1.0f);
        EXPECT_EQ (effect.parameterDisplay (0), "on");
    }
}

INSTANTIATE_TEST_SUITE_P (OurEffects, DispatcherTable, ::testing::ValuesIn (effects),
                          [] (const auto& info) { return std::string (info.param.file); });
