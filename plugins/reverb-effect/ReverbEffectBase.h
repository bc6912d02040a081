#pragma once

#include "framework/A_TypeBase.h"
#include "framework/ProgramBank.h"
#include "vst/VstText.h"

#include <array>
#include <atomic>
#include <mutex>

// The parameter and program handling that the three reverbs share: a table of
// parameters (name, label, how the value is shown), 16 program records, the
// live values and the texts. The effect adds its processing and the mapping
// of PreDelay to samples for its display.
//
// Threads: setParameter (and loadProgram) store under instanceLock, which the
// effect's processDoubleReplacing holds for a whole block; the live values are
// atomics so that getParameter and the texts read them without the lock.

enum class ReverbDisplay
{
    onOff,     // "on" for exactly 1.0, else "off"
    tenths,    // value * 10
    preDelayMs // the mapped pre-delay, in milliseconds
};

struct ReverbParameter
{
    const char* name;
    const char* label;
    ReverbDisplay display;
};

template <class Program>
class ReverbEffectBase : public A_TypeBase
{
public:
    static constexpr int numParameters = Program::numValues;
    using ParameterTable = std::array<ReverbParameter, (size_t) numParameters>;

    ReverbEffectBase (audioMasterCallback master, const char* effectName, const ParameterTable& table)
        : A_TypeBase (master, ProgramBank<Program>::size, numParameters), name (effectName), parameters (table)
    {
        for (auto& v : live)
            v.store (1.0f);
    }

    void loadProgram (VstInt32 index)
    {
        curProgram.store (index);
        for (int i = 0; i < numParameters; ++i)
            setParameter (i, programs[index].values[i]);
    }

    void setParameter (VstInt32 index, float value) override
    {
        if (! isParameter (index))
            return;

        const std::lock_guard<std::recursive_mutex> lock (instanceLock);
        programs[curProgram.load()].values[index] = value;
        live[(size_t) index].store (value);
    }

    float getParameter (VstInt32 index) override
    {
        return isParameter (index) ? live[(size_t) index].load() : 0.0f;
    }

    void setProgramName (char* text) override        { programs.setName (curProgram.load(), text); }
    void getProgramName (char* text) override        { programs.writeDisplayName (curProgram.load(), text); }

    bool getProgramNameIndexed (VstInt32, VstInt32 index, char* text) override
    {
        return programs.copyName (index, text);
    }

    void getParameterName (VstInt32 index, char* text) override
    {
        if (isParameter (index))
            vst_strncpy (text, parameters[(size_t) index].name, VstLimits::parameterText);
    }

    void getParameterLabel (VstInt32 index, char* text) override
    {
        if (isParameter (index))
            vst_strncpy (text, parameters[(size_t) index].label, VstLimits::parameterText);
    }

    void getParameterDisplay (VstInt32 index, char* text) override
    {
        if (isParameter (index))
            displayForValue (index, live[(size_t) index].load(), text);
    }

    void displayForValue (VstInt32 index, float value, char* text) override
    {
        if (! isParameter (index))
            return;

        switch (parameters[(size_t) index].display)
        {
            case ReverbDisplay::onOff:      writeOnOff (value, text); break;
            case ReverbDisplay::tenths:     writeTenths (value, text); break;
            case ReverbDisplay::preDelayMs: ms2string ((float) preDelaySamplesFor (value), text, VstLimits::parameterText); break;
        }
    }

    // On/Off is a switch; Decay, PreDelay, Tone and Mix move in steps of 0.01.
    bool getParameterProperties (VstInt32 index, VstParameterProperties* properties) override
    {
        if (! clearPropertiesFor (index, numParameters - 1, properties))
            return false;

        if (index == 0)
            return describeSwitch (index, *properties);
        if (index <= 4)
            return describeFloatStep (index, *properties, 0.01f);
        return false;
    }

    // One stereo bus in and one out.
    int getNumChannelsPerOutputBus() override        { return 2; }

    bool getEffectName (char* text) override         { vst_strncpy (text, name, VstLimits::effectName - 1); return true; }
    bool getProductString (char* text) override      { vst_strncpy (text, name, VstLimits::productString - 1); return true; }
    bool getVendorString (char* text) override       { vst_strncpy (text, "ARDVANE Corporation", VstLimits::vendorString - 1); return true; }

protected:
    // The pre-delay in samples that PreDelay `value` gives at the current rate.
    virtual int preDelaySamplesFor (float value) const = 0;

    static bool isParameter (VstInt32 index) { return index >= 0 && index < numParameters; }
    float liveValue (int index) const        { return live[(size_t) index].load(); }

    ProgramBank<Program> programs;

private:
    const char* name;
    const ParameterTable& parameters;
    std::array<std::atomic<float>, (size_t) numParameters> live;
};
