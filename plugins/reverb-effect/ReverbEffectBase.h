#pragma once

#include "framework/ProgramParameterEffect.h"
#include "vst/VstText.h"

// What the three reverbs add to the shared program and parameter handling:
// their parameters share one layout (0 On/Off, 1 Decay, 2 PreDelay in
// milliseconds, 3 Tone, 4 Mix, then the effect's own, every value but On/Off
// and PreDelay shown as tenths), one stereo bus in and out, and the maker's
// vendor string. The effect adds its processing and the mapping of PreDelay
// to samples for its display.
template <class Program>
class ReverbEffectBase : public ProgramParameterEffect<Program>
{
public:
    using Base = ProgramParameterEffect<Program>;
    using typename Base::ParameterTable;

    enum CommonParameter { onOffIndex = 0, decayIndex, preDelayIndex, toneIndex, mixIndex };

    ReverbEffectBase (audioMasterCallback master, const char* effectName, const ParameterTable& table)
        : Base (master, { effectName, effectName, "ARDVANE Corporation" }, table)
    {
    }

    void displayForValue (VstInt32 index, float value, char* text) override
    {
        if (! Base::isStored (index))
            return;

        if (index == onOffIndex)
            A_TypeBase::writeOnOff (value, text);
        else if (index == preDelayIndex)
            this->ms2string ((float) preDelaySamplesFor (value), text, VstLimits::parameterText);
        else
            this->writeTenths (value, text);
    }

    // One stereo bus in and one out.
    int getNumChannelsPerOutputBus() override        { return 2; }

    /** A row of the parameter table in the common layout: On/Off a switch,
        Decay, PreDelay, Tone and Mix moving in steps of 0.01, the rest free. */
    static constexpr ParameterInfo parameter (VstInt32 index, const char* name, const char* label = "")
    {
        return { name, label, index == onOffIndex ? ParameterStyle::onOff()
                            : index <= mixIndex   ? ParameterStyle::stepped (0.01f)
                                                  : ParameterStyle {} };
    }

protected:
    // The pre-delay in samples that PreDelay `value` gives at the current rate.
    virtual int preDelaySamplesFor (float value) const = 0;
};
