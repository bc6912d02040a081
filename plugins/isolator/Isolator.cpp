#include "isolator/Isolator.h"

#include "framework/SampleGuard.h"
#include "framework/ScopedFlushToZero.h"
#include "vst/VstText.h"

#include <cmath>

namespace
{
    const EffectTexts texts { "Isolator", "Isolator", "ARDVANE Corporation" };

    // Index 0 is counted but not stored: the table starts at Freq.
    const ProgramParameterEffect<IsolatorProgram, 1>::ParameterTable parameters {{
        { "Freq", "Hz", ParameterStyle::stepped (0.01f) },
    }};

    // Before the host sets a rate, displays are shown for the default rate.
    constexpr double defaultRate = 44100.0;

    RangeCurve makeFreqCurve (double k0)
    {
        return RangeCurve (k0, 1.0, 1.0f, 0.0f, 1.0f);
    }
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Isolator (audioMaster);
}

Isolator::Isolator (audioMasterCallback audioMaster)
    : ProgramParameterEffect (audioMaster, texts, parameters)
{
    canDoubleReplacing (true);
    setProgram (0);
    setParameter (freqIndex, programs[0].values[0]);
    setNumInputs (1);
    setNumOutputs (2);
    setUniqueID (CCONST ('I', 'S', 'L', 'T'));
}

double Isolator::rateConstant (int32_t rateAsInteger) noexcept
{
    return rateAsInteger == 48000 ? 0.065543462815238 : 0.001780950099247;
}

void Isolator::setSampleRate (float newRate)
{
    if ((double) newRate == rate)
        return;

    intRate = (int32_t) newRate;
    rate = newRate;

    targetCoefficient = 0.0;
    lowState = 0.0;
    highState = 0.0;
    previousFreq = -1.0f;

    freqCurve = std::make_unique<RangeCurve> (makeFreqCurve (rateConstant (intRate)));
    previousCoefficient = 0.0;

    IIRFilterDesign design;
    design.type = IIRFilter::highPass1;
    design.frequency = 3.0;
    design.secondFrequency = 0.0;
    design.thirdFrequency = 0.0;
    design.q = 1.0;
    design.gain = 0.0;
    design.sampleRate = rate;
    lowBandHighPass = std::make_unique<IIRFilter> (&design);

    resume();
}

void Isolator::resume()
{
    {
        const std::lock_guard<std::recursive_mutex> lock (instanceLock);
        lowState = 0.0;
        highState = 0.0;
        if (lowBandHighPass != nullptr)
            lowBandHighPass->reset();
    }
    AudioEffectX::resume();
}

void Isolator::displayForValue (VstInt32 index, float value, char* text)
{
    if (index == freqIndex)
        writeCrossover (value, text);
}

void Isolator::writeCrossover (float value, char* text) const noexcept
{
    // The -3 dB point of both band filters for the coefficient the value maps to.
    const double shownRate = rate > 0.0 ? rate : defaultRate;
    const double c = freqCurve != nullptr ? freqCurve->map (value)
                                          : makeFreqCurve (rateConstant ((int32_t) shownRate)).map (value);
    const double angle = std::atan ((1.0 - c) / (c + 1.0));
    const auto hertz = (float) std::fabs (angle * shownRate * 0.3183099524062959);
    float2string (hertz, text, VstLimits::parameterText);
}

void Isolator::processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    const int n = sampleFrames;
    double* out0 = outputs[0];
    double* out1 = outputs[1];

    if (freqCurve == nullptr || lowBandHighPass == nullptr)
    {
        passThrough (inputs, outputs, n);
        return;
    }

    const ScopedFlushToZero flushToZero;
    const float liveFreq = liveValue (freqIndex);

    if (liveFreq != previousFreq)
    {
        // A Freq below 0 maps above 1 (and a very large one below -1), which
        // would make both one-pole filters unstable; the stored value stays.
        targetCoefficient = freqCurve->map (liveFreq);

        if (! (targetCoefficient <= 1.0))
            targetCoefficient = 1.0;
        else if (targetCoefficient < -1.0)
            targetCoefficient = -1.0;
    }

    const double step = n >= 2 ? (targetCoefficient - previousCoefficient) / (double) (n - 1) : 0.0;
    const double* in = inputs[0];

    // The states live in locals for the block: kept in the members, every
    // output store could alias them and would send them back to memory each
    // sample. The high-pass is IIRFilter::processSample of its first-order
    // form, the same operations in the same order.
    const double start = previousCoefficient;
    double low = lowState, high = highState;
    IIRFilter& highPass = *lowBandHighPass;
    const double b0 = highPass.b0, b1 = highPass.b1, b2 = highPass.b2;
    const double feedback1 = highPass.feedback1, feedback2 = highPass.feedback2;
    double z1 = highPass.z1, z2 = highPass.z2;

    for (int i = 0; i < n; ++i)
    {
        const double c = start + (double) i * step;

        // The input sample is read before any output sample is written: the
        // host may pass the same array as input and as either output.
        const double x = 0.5 * finiteOrSilence (in[i]);
        const double lowNew = x + (low - x) * c;
        const double highNew = x + (high + x) * c;
        const double lowSum = low + lowNew;
        const double highDiff = highNew - high;
        low = lowNew;
        high = highNew;

        out0[i] = 2.0 * highDiff;
        const double y = b0 * lowSum + z1;
        z1 = feedback1 * y + b1 * lowSum + z2;
        z2 = feedback2 * y + b2 * lowSum;
        out1[i] = 2.0 * y;
    }

    lowState = low;
    highState = high;
    highPass.z1 = z1;
    highPass.z2 = z2;
    previousFreq = liveFreq;
    previousCoefficient = targetCoefficient;
}
