/*
 * Mixes inputs A and B into two outputs, moving both gains and both pans linearly across each
 * block from the values the last block ended at to the current live values. Those end values are
 * kept in the previous* members between blocks. Processing holds instanceLock and sets
 * flush-to-zero for the block.
 */
#include "mixer/Mixer.h"
#include "framework/ScopedFlushToZero.h"
#include "vst/VstText.h"

#include <cstdlib>
#include <cstring>

namespace
{
    const EffectTexts texts { "Mixer", "Mixer", "ARDVANE Corporation" };

    // Index 0 is counted but not stored: the table starts at LEVEL A.
    const ProgramParameterEffect<MixerProgram, 1>::ParameterTable parameters {{
        { "LEVEL A", "dB", ParameterStyle::stepped (1.0f) },
        { "LEVEL B", "dB", ParameterStyle::stepped (1.0f) },
        { "PAN A",   "",   ParameterStyle::stepped (1.0f) },
        { "PAN B",   "",   ParameterStyle::stepped (1.0f) },
    }};
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Mixer (audioMaster);
}

Mixer::Mixer (audioMasterCallback audioMaster)
    : ProgramParameterEffect (audioMaster, texts, parameters),
      panCurve (std::make_unique<IntRangeCurve> (CurveShape::power, 100, -100, 1.0f, 0.0f, 0.0f, 1.0f))
{
    // The previous gains start at 0, so the first block fades both inputs in from silence.
    loadProgram (0);
    setNumInputs (2);
    setNumOutputs (2);
    setUniqueID (CCONST ('M', 'I', 'X', 'R'));
    canDoubleReplacing (true);
    resume();
}

void Mixer::displayForValue (VstInt32 index, float value, char* text)
{
    switch (index)
    {
        case levelAIndex:
        case levelBIndex:
            // The display gets the linear gain 2 * value, so the default 0.5 is passed as 1.0.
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
    // The sign picks the letter and the magnitude follows it: -30 gives "L30", 25 gives "R25", 0
    // gives "C" alone.
    const auto position = panCurve->map (value);

    writeParameterText (position < 0 ? "L" : (position > 0 ? "R" : "C"), text);

    // The number starts after the letter, so its length limit is one less.
    if (position != 0)
        int2string ((VstInt32) std::llabs ((long long) position), text + 1, VstLimits::parameterText - 1);
}

void Mixer::processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames)
{
    const std::lock_guard<std::recursive_mutex> lock (instanceLock);
    const ScopedFlushToZero flushToZero;

    const int n = sampleFrames;
    // Dividing by n - 1 makes the last frame land exactly on the target: with n = 4, frames 0 to 3
    // sit 0, 1/3, 2/3 and all of the way. With one frame r is 0 and that frame keeps the previous
    // values; with none, only the targets are stored.
    const double r = n >= 2 ? 1.0 / (double) (n - 1) : 0.0;

    // Value 0 gives levelFloor, 1 gives 2.
    const double targetGainA = levelFloor + (2.0 - levelFloor) * (double) liveValue (levelAIndex);
    const double targetGainB = levelFloor + (2.0 - levelFloor) * (double) liveValue (levelBIndex);
    // p is the share sent to output 1 and 1 - p the share to output 0, so 0.5 splits equally.
    const double targetPanA = liveValue (panAIndex);
    const double targetPanB = liveValue (panBIndex);

    const double dGainA = (targetGainA - previousGainA) * r;
    const double dGainB = (targetGainB - previousGainB) * r;
    const double dPanA = (targetPanA - previousPanA) * r;
    const double dPanB = (targetPanB - previousPanB) * r;

    const double* inA = inputs[0];
    const double* inB = inputs[1];
    double* out0 = outputs[0];
    double* out1 = outputs[1];

    // Two frames at a time, lane by lane the arithmetic of one frame. The
    // ramp starts are copied to locals: every output store could alias the
    // members and would make them be read again for each frame.
    using Pair = double __attribute__ ((vector_size (16)));
    const double startGainA = previousGainA, startGainB = previousGainB;
    const double startPanA = previousPanA, startPanB = previousPanB;
    const auto load = [] (const double* p) noexcept { Pair v; std::memcpy (&v, p, sizeof v); return v; };
    const auto store = [] (double* p, Pair v) noexcept { std::memcpy (p, &v, sizeof v); };

    int i = 0;
    // A scalar operand applies to both lanes, so each lane repeats the tail loop's operations in
    // the same order.
    for (; i + 2 <= n; i += 2)
    {
        const Pair step { (double) i, (double) (i + 1) };
        const Pair gA = startGainA + step * dGainA;
        const Pair gB = startGainB + step * dGainB;
        const Pair pA = startPanA + step * dPanA;
        const Pair pB = startPanB + step * dPanB;

        // Both frames of both inputs are read before any output is written:
        // the host may pass the same channel arrays for inputs and outputs.
        const Pair a = gA * load (inA + i);
        const Pair b = gB * load (inB + i);
        // With gains 1 and pans 0.5, each output is 0.5 * b + 0.5 * a.
        store (out0 + i, (1.0 - pB) * b + (1.0 - pA) * a);
        store (out1 + i, pB * b + pA * a);
    }

    for (; i < n; ++i)
    {
        const double step = (double) i;
        const double gA = startGainA + step * dGainA;
        const double gB = startGainB + step * dGainB;
        const double pA = startPanA + step * dPanA;
        const double pB = startPanB + step * dPanB;

        const double a = gA * inA[i];
        const double b = gB * inB[i];
        out0[i] = (1.0 - pB) * b + (1.0 - pA) * a;
        out1[i] = pB * b + pA * a;
    }

    // The next block's ramp starts where this one ended, so levels never jump between blocks.
    previousGainA = targetGainA;
    previousGainB = targetGainB;
    previousPanA = targetPanA;
    previousPanB = targetPanB;
}
