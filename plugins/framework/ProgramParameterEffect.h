#pragma once

#include "framework/A_TypeBase.h"
#include "framework/ProgramBank.h"
#include "vst/VstText.h"

#include <array>
#include <atomic>
#include <mutex>

/** The three strings an effect gives the host about itself. */
struct EffectTexts
{
    const char* effectName;
    const char* productString;
    const char* vendorString;
};

/** How getParameterProperties describes a parameter to the host. */
struct ParameterStyle
{
    enum Kind { none, switchStyle, floatStep, integerRange };

    Kind kind = none;
    float step = 0.0f;          // floatStep
    VstInt32 minimum = 0;       // integerRange
    VstInt32 maximum = 0;       // integerRange

    static constexpr ParameterStyle onOff()                 { return { switchStyle, 0.0f, 0, 0 }; }
    static constexpr ParameterStyle stepped (float s)       { return { floatStep, s, 0, 0 }; }
    static constexpr ParameterStyle integers (VstInt32 lo, VstInt32 hi) { return { integerRange, 0.0f, lo, hi }; }
};

/** One stored parameter: its name, its label and how the host may move it.
    Its default is in the effect's program record, its curve in the effect. */
struct ParameterInfo
{
    const char* name;
    const char* label;
    ParameterStyle style;
};

/**
    The program and parameter handling that our effects share: 16 program
    records, one live value per stored parameter, the names, labels and
    properties read from the effect's parameter table, the program names and
    the effect's strings. The effect adds its displays, curves and processing.

    Stored parameters are indexes firstStored to firstStored + numValues - 1
    (an effect may count index 0 without storing it); the table has one row
    per stored parameter, and the record's values follow the same order.

    Threads: setParameter (and loadProgram) store under instanceLock, which the
    effect's processDoubleReplacing holds for a whole block; the live values are
    atomics so that getParameter and the displays read them without the lock.
*/
template <class Program, VstInt32 firstStoredIndex = 0>
class ProgramParameterEffect : public A_TypeBase
{
public:
    static constexpr VstInt32 firstStored = firstStoredIndex;
    static constexpr VstInt32 numStored = Program::numValues;
    static constexpr VstInt32 numParameters = firstStored + numStored;
    static constexpr VstInt32 lastParameter = numParameters - 1;
    using ParameterTable = std::array<ParameterInfo, (size_t) numStored>;

    ProgramParameterEffect (audioMasterCallback master, const EffectTexts& effectTexts, const ParameterTable& table)
        : A_TypeBase (master, ProgramBank<Program>::size, numParameters), strings (effectTexts), parameterTable (table)
    {
        for (auto& v : live)
            v.store (1.0f);
    }

    /** Makes the program current and stores its values through setParameter. */
    virtual void loadProgram (VstInt32 index)
    {
        if (! ProgramBank<Program>::isValidIndex (index))
            return;

        setProgram (index);

        for (VstInt32 i = 0; i < numStored; ++i)
            setParameter (firstStored + i, programs[index].values[i]);
    }

    void setParameter (VstInt32 index, float value) override
    {
        if (! isStored (index))
            return;

        const std::lock_guard<std::recursive_mutex> lock (instanceLock);
        programs[getProgram()].values[index - firstStored] = value;
        live[slot (index)].store (value);
    }

    float getParameter (VstInt32 index) override
    {
        return isStored (index) ? live[slot (index)].load() : 0.0f;
    }

    void getParameterName (VstInt32 index, char* text) override
    {
        if (isStored (index))
            writeParameterText (row (index).name, text);
    }

    void getParameterLabel (VstInt32 index, char* text) override
    {
        if (isStored (index))
            writeParameterText (row (index).label, text);
    }

    void getParameterDisplay (VstInt32 index, char* text) override
    {
        if (isStored (index))
            displayForValue (index, live[slot (index)].load(), text);
    }

    bool getParameterProperties (VstInt32 index, VstParameterProperties* properties) override
    {
        if (! clearPropertiesFor (index, lastParameter, properties) || ! isStored (index))
            return false;

        const ParameterStyle& style = row (index).style;

        switch (style.kind)
        {
            case ParameterStyle::switchStyle:   return describeSwitch (index, *properties);
            case ParameterStyle::floatStep:     return describeFloatStep (index, *properties, style.step);
            case ParameterStyle::integerRange:  return describeIntegerRange (index, *properties, style.minimum, style.maximum, 1);
            case ParameterStyle::none:          break;
        }

        return false;
    }

    void setProgramName (char* name) override        { programs.setName (getProgram(), name); }
    void getProgramName (char* name) override        { programs.writeDisplayName (getProgram(), name); }

    bool getProgramNameIndexed (VstInt32, VstInt32 index, char* text) override
    {
        return programs.copyName (index, text);
    }

    bool getEffectName (char* name) override         { vst_strncpy (name, strings.effectName, VstLimits::effectName - 1); return true; }
    bool getProductString (char* text) override      { vst_strncpy (text, strings.productString, VstLimits::productString - 1); return true; }
    bool getVendorString (char* text) override       { vst_strncpy (text, strings.vendorString, VstLimits::vendorString - 1); return true; }

protected:
    static bool isStored (VstInt32 index) noexcept   { return index >= firstStored && index <= lastParameter; }

    /** The live value of a stored parameter (the last one given to setParameter). */
    float liveValue (VstInt32 index) const noexcept  { return live[slot (index)].load(); }

    /** Moves a live value without touching the program, for effects that set a
        parameter from something other than the host's value. */
    void setLiveValue (VstInt32 index, float value) noexcept  { live[slot (index)].store (value); }

    ProgramBank<Program> programs;

private:
    static size_t slot (VstInt32 index) noexcept     { return (size_t) (index - firstStored); }
    const ParameterInfo& row (VstInt32 index) const noexcept  { return parameterTable[slot (index)]; }

    const EffectTexts strings;
    const ParameterTable& parameterTable;
    std::array<std::atomic<float>, (size_t) numStored> live;
};
