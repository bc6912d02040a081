/*
 * Helpers that every effect shares. The single-precision path does nothing, and passThrough copies
 * double buffers through. Text writers cut each text to VstLimits::parameterText. The property
 * helpers fill VstParameterProperties records. An effect calls clearPropertiesFor first and a
 * describe helper only when it returns true; each describe helper takes its label from the
 * effect's getParameterLabel.
 */
#include "framework/A_TypeBase.h"
#include "vst/VstText.h"

#include <algorithm>
#include <cstring>

A_TypeBase::A_TypeBase (audioMasterCallback master, VstInt32 programCount, VstInt32 parameterCount)
    : AudioEffectX (master, programCount, parameterCount)
{
}

void A_TypeBase::processReplacing (float**, float**, VstInt32)
{
}

void A_TypeBase::writeOnOff (float value, char* text) noexcept
{
    // The comparison is exact, so 0.999 shows "off".
    writeParameterText (value == 1.0f ? "on" : "off", text);
}

void A_TypeBase::passThrough (double** inputs, double** outputs, int n) noexcept
{
    // Null buffer arrays or a block of zero or fewer frames leave the outputs untouched.
    if (inputs == nullptr || outputs == nullptr || n <= 0)
        return;

    // Outputs in order, so that an input shared with a later output is copied
    // before that output is silenced.
    for (int c = 0; c < cEffect.numOutputs; ++c)
    {
        double* out = outputs[c];
        // Outputs beyond the input count get no input and are silenced.
        const double* in = c < cEffect.numInputs ? inputs[c] : nullptr;

        // When input and output share a buffer, the samples are already in place.
        if (out == nullptr || in == out)
            continue;
        if (in == nullptr)
            std::fill (out, out + n, 0.0);
        else
            std::copy (in, in + n, out);
    }
}

void A_TypeBase::writeTenths (float value, char* text) const noexcept
{
    // For example, 0.35 is written as 3.5.
    float2string (value * 10.0f, text, VstLimits::parameterText);
}

void A_TypeBase::writeParameterText (const char* source, char* text) noexcept
{
    vst_strncpy (text, source, VstLimits::parameterText);
}

bool A_TypeBase::clearPropertiesFor (VstInt32 index, VstInt32 lastIndex, VstParameterProperties* properties) noexcept
{
    // The casts turn a negative index into a huge one, so -1 (4294967295) is rejected like any
    // index above lastIndex.
    if (properties == nullptr || (uint32_t) index > (uint32_t) lastIndex)
        return false;

    std::memset (properties, 0, sizeof (VstParameterProperties));
    return true;
}

bool A_TypeBase::describeSwitch (VstInt32 index, VstParameterProperties& properties)
{
    properties.flags = kVstParameterIsSwitch;
    getParameterLabel (index, properties.label);
    return true;
}

bool A_TypeBase::describeFloatStep (VstInt32 index, VstParameterProperties& properties, float step)
{
    properties.flags = kVstParameterUsesFloatStep;
    properties.stepFloat = step;
    getParameterLabel (index, properties.label);
    return true;
}

bool A_TypeBase::describeIntegerRange (VstInt32 index, VstParameterProperties& properties,
                                       VstInt32 minimum, VstInt32 maximum, VstInt32 step)
{
    properties.flags = kVstParameterUsesIntegerMinMax;
    properties.minInteger = minimum;
    properties.maxInteger = maximum;
    properties.stepInteger = step;
    getParameterLabel (index, properties.label);
    return true;
}
