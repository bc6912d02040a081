#include "mixer/Mixer.h"
#include "framework/ScopedFlushToZero.h"
#include "vst/VstText.h"

#include <cstdlib>

namespace
{
    constexpr VstInt32 parameterCount = 5;
    constexpr VstInt32 lastParameter = parameterCount - 1;
    const char* const parameterNames[] = { nullptr, "LEVEL A", "LEVEL B", "PAN A", "PAN B" };
    const char* const parameterLabels[] = { nullptr, "dB", "dB", "", "" };
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Mixer (audioMaster);
}

Mixer::Mixer (audioMasterCallback audioMaster)
    : A_TypeBase (audioMaster, ProgramBank<MixerProgram>::size, parameterCount),
      panCurve (std::make_unique<IntRangeCurve> (CurveShape::power, 100, -100, 1.0f, 0.0f, 0.0f, 1.0f))
{
    loadProgram (0);
    setNumInputs (2);
    setNumOutputs (2);
    setUniqueID (CCONST ('M', 'I', 'X', 'R'));
    canDoubleReplacing (true);
    resume();
}

std::atomic<float>* Mixer::liveValue (VstInt32 index) noexcept
{
    switch (index)
    {
        case levelAIndex:   return &levelA;
        case levelBIndex:   return &levelB;
        case panAIndex:     return &panA;
        case panBIndex:     return &panB;
        default:            return nullptr;
    }
}

void Mixer::loadProgram (VstInt32 index)
{
    if (! ProgramBank<MixerProgram>::isValidIndex (index))
        return;

    setProgram (index);

    for (VstInt32 parameter = levelAIndex; parameter <= panBIndex; ++parameter)
        setParameter (parameter, programs[index].values[parameter - 1]);
}

void Mixer::setParameter (VstInt32 index, float value)
{
    auto* live = liveValue (index);

    if (live == nullptr)
        return;

    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    programs[getProgram()].values[index - 1] = value;
    live->store (value);
}

float Mixer::getParameter (VstInt32 index)
{
    auto* live = liveValue (index);
    return live != nullptr ? live->load() : 0.0f;
}

void Mixer::getParameterName (VstInt32 index, char* text)
{
    if (index >= levelAIndex && index <= panBIndex)
        writeParameterText (parameterNames[index], text);
}

void Mixer::getParameterLabel (VstInt32 index, char* text)
{
    if (index >= levelAIndex && index <= panBIndex)
        writeParameterText (parameterLabels[index], text);
}

void Mixer::getParameterDisplay (VstInt32 index, char* text)
{
    if (auto* live = liveValue (index))
        displayForValue (index, live->load(), text);
}

void Mixer::displayForValue (VstInt32 index, float value, char* text)
{
    switch (index)
    {
        case levelAIndex:
        case levelBIndex:
            dB2string (2.0f * value, text, VstLimits::parameterText);
            break;
        case panAIndex:
        case panBIndex:
            writePan (value, text);
            break;
        default:
            break;
    }
}

void Mixer::writePan (float value, char* text) const noexcept
{
    const auto position = panCurve->map (value);

    writeParameterText (position < 0 ? "L" : (position > 0 ? "R" : "C"), text);

    if (position != 0)
        int2string ((VstInt32) std::llabs ((long long) position), text + 1, VstLimits::parameterText - 1);
}

bool Mixer::getParameterProperties (VstInt32 index, VstParameterProperties* properties)
{
    if (! clearPropertiesFor (index, lastParameter, properties) || index == 0)
        return false;

    return describeFloatStep (index, *properties, 1.0f);
}

void Mixer::setProgramName (char* name)
{
    programs.setName (getProgram(), name);
}

void Mixer::getProgramName (char* name)
{
    programs.writeDisplayName (getProgram(), name);
}

bool Mixer::getProgramNameIndexed (VstInt32, VstInt32 index, char* text)
{
    return programs.copyName (index, text);
}

bool Mixer::getEffectName (char* name)
{
    vst_strncpy (name, "Mixer", VstLimits::effectName - 1);
    return true;
}

bool Mixer::getProductString (char* text)
{
    vst_strncpy (text, "Mixer", VstLimits::productString - 1);
    return true;
}

bool Mixer::getVendorString (char* text)
{
    vst_strncpy (text, "ARDVANE Corporation", VstLimits::vendorString - 1);
    return true;
}

void Mixer::processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    const ScopedFlushToZero flushToZero;

    const int n = sampleFrames;
    const double r = n >= 2 ? 1.0 / (double) (n - 1) : 0.0;

    const double targetGainA = levelFloor + (2.0 - levelFloor) * (double) levelA.load();
    const double targetGainB = levelFloor + (2.0 - levelFloor) * (double) levelB.load();
    const double targetPanA = panA.load();
    const double targetPanB = panB.load();

    const double dGainA = (targetGainA - previousGainA) * r;
    const double dGainB = (targetGainB - previousGainB) * r;
    const double dPanA = (targetPanA - previousPanA) * r;
    const double dPanB = (targetPanB - previousPanB) * r;

    const double* inA = inputs[0];
    const double* inB = inputs[1];
    double* out0 = outputs[0];
    double* out1 = outputs[1];

    for (int i = 0; i < n; ++i)
    {
        const double step = (double) i;
        const double gA = previousGainA + step * dGainA;
        const double gB = previousGainB + step * dGainB;
        const double pA = previousPanA + step * dPanA;
        const double pB = previousPanB + step * dPanB;

        // Both inputs are read before either output is written: the host
        // may pass the same channel arrays for inputs and outputs.
        const double a = gA * inA[i];
        const double b = gB * inB[i];
        out0[i] = (1.0 - pB) * b + (1.0 - pA) * a;
        out1[i] = pB * b + pA * a;
    }

    previousGainA = targetGainA;
    previousGainB = targetGainB;
    previousPanA = targetPanA;
    previousPanB = targetPanB;
}
