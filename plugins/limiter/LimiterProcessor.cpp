#include "LimiterProcessor.h"

#include "SoftClipTable.h"
#include "SteadyOutputStage.h"

#include <algorithm>
#include <cmath>

#include <sys/platform/x86.h>

void LimiterProcessor::prepare (double sampleRate)
{
    // The C library's view of the processor, so GLIBC_TUNABLES that turn
    // AVX2 off take the plain copy and the two-lane output stage (as the
    // golden tests do once). Asked here, not on the audio thread.
    withAvx2 = CPU_FEATURE_ACTIVE (AVX2);
    outputWidth = SteadyOutputStage::widest();

    for (auto& channel : channels)
        channel.prepare (sampleRate);

    previousThreshold = -1.0;
    previousRatioAmount = -1.0;
    ratioAmount = 0.5;
    kneeGain = 1.0;
    curveExponent = 1.0;
    previousLevelTarget = 0.0;
    previousMakeup = 0.0;
    previousDrive = 0.0;
}

void LimiterProcessor::setThreshold (double newThreshold) noexcept
{
    threshold = newThreshold;
    updateKnee();
}

void LimiterProcessor::setRatioAmount (double newRatioAmount) noexcept
{
    ratioAmount = newRatioAmount;
    updateKnee();
}

void LimiterProcessor::updateKnee() noexcept
{
    // The curve k * e^p passes through 1 at e = T and through k at e = 1; at a
    // threshold of 1 there is no curve, and k and p keep their last values.
    if (threshold < 1.0)
    {
        kneeGain = (1.0 - threshold) * ratioAmount + threshold;
        curveExponent = std::log (1.0 / kneeGain) / std::log (threshold);
    }
}

void LimiterProcessor::updateGainCurve() noexcept
{
    const double t = threshold;
    const double r = ratioAmount;
    makeupTarget = t >= 1.0 ? 1.0 : (1.0 - t) / ((1.0 - t) / (1.0 / std::pow (t, r) - t)) + t;
    driveTarget = std::pow (t, r * 1.012) * std::pow (3.8061, -r);
}

double LimiterProcessor::computeGain (StereoSideChain::GainState& channel, double e) const noexcept
{
    if (e > 1.0)
        e = 1.0;

    const double t = threshold;
    double g;
    if (e > t)
    {
        channel.releaseCount = 0.0;
        channel.active = true;
        // A detector at full scale (clamped to 1) is common under the host's
        // preset; pow (1, p) is exactly 1, so the call can be skipped.
        g = e == 1.0 ? kneeGain : kneeGain * std::pow (e, curveExponent);
    }
    else if (channel.active && (channel.releaseCount += 1.0) <= releaseLength)
    {
        // The curve mirrored around (T, 1): a short lift while releasing.
        g = 2.0 - kneeGain * std::pow (2.0 * t - e, curveExponent);
    }
    else
    {
        channel.active = false;
        g = channel.idleGain();
    }
    channel.gain = g;
    return g;
}

// The signal path, compiled twice below: with AVX2 and without. Its loops
// run on pairs and scalars either way; the three-operand VEX forms that AVX
// brings leave out the register copies of SSE's two-operand forms, a
// sixteenth of the time. Neither copy fuses a multiplication and an
// addition, so both give the same numbers.
__attribute__ ((always_inline))
inline void LimiterProcessor::processFrames (const double* const* inputs, double* const* outputs, int n,
                                             const double* fadeGains, const float* effectiveOn) noexcept
{
    if (threshold != previousThreshold || ratioAmount != previousRatioAmount)
        updateGainCurve();

    const double step = n > 1 ? 1.0 / (n - 1) : 0.0;
    const double makeupStep = step * (makeupTarget - previousMakeup);
    const double driveStep = step * (driveTarget - previousDrive);
    const double levelStep = step * (levelTarget - previousLevelTarget);

    // Locals: the output stores could otherwise alias the members, which
    // would then be read again for every frame.
    const double driveStart = previousDrive, makeupStart = previousMakeup, levelStart = previousLevelTarget;
    const double* table = SoftClipTable::entries();
    const double* inL = inputs[0];
    const double* inR = inputs[1];
    double* outL = outputs[0];
    double* outR = outputs[1];

    StereoSideChain detector (channels[0], channels[1]);

    // The frames go in stretches through two loops. The first computes the
    // gains of this stretch from its envelopes and, beside them, the
    // envelopes of the next stretch: the detector's filters and the gain
    // computer's smoother each wait on their own recursion, and in one loop
    // the processor overlaps the two. The second is the output stage, which
    // waits on nothing. Each stretch's envelopes are turned in place into its
    // smoothed gains.
    Double2 stretches[2][stretchLength];

    // The closures are inlined into each copy of the signal path, so that
    // each compiles with that copy's instruction set.
    const auto computeGains = [&] (Double2* gains, int count, const double* nextL, const double* nextR,
                                   int nextCount, Double2* nextEnvelopes) __attribute__ ((always_inline))
    {
        StereoSideChain::Smoother smoother = detector.gainSmootherState();
        StereoSideChain::GainState left = detector.gainState (0), right = detector.gainState (1);
        // The gain step is written out in each loop: behind a helper closure
        // the compiler kept the gain states in memory, a quarter slower.
        StereoSideChain::Detector detection = detector.detector();
        int k = 0;
        if (detection.filtersFinite())
        {
            // As in StereoSideChain::detect: where the shelves end the
            // stretch non-finite, its envelopes are taken again with the guard.
            const StereoSideChain::Detector before = detection;
            for (; k < nextCount; ++k)
            {
                nextEnvelopes[k] = detection.nextWhileFinite (nextL[k], nextR[k]);
                const Double2 e = gains[k];
                gains[k] = smoother.process (Double2 { computeGain (left, e[0]), computeGain (right, e[1]) });
            }
            if (! detection.filtersFinite())
            {
                detection = before;
                for (int i = 0; i < nextCount; ++i)
                    nextEnvelopes[i] = detection.next (nextL[i], nextR[i]);
            }
        }
        else
            for (; k < nextCount; ++k)
            {
                nextEnvelopes[k] = detection.next (nextL[k], nextR[k]);
                const Double2 e = gains[k];
                gains[k] = smoother.process (Double2 { computeGain (left, e[0]), computeGain (right, e[1]) });
            }
        detector.setDetector (detection);

        for (; k < count; ++k)
        {
            const Double2 e = gains[k];
            gains[k] = smoother.process (Double2 { computeGain (left, e[0]), computeGain (right, e[1]) });
        }
        detector.setGainSmootherState (smoother);
        detector.gainState (0) = left;
        detector.gainState (1) = right;
    };

    // A ramp at rest (target where it started) gives start + position * 0,
    // which is start + 0, at every frame: with the fader at rest too, the
    // block goes through SteadyOutputStage with those values.
    const auto stays = [] (double target, double start) { return std::isfinite (start) && target == start; };
    const bool rampsAtRest = stays (makeupTarget, previousMakeup) && stays (driveTarget, previousDrive)
                             && stays (levelTarget, previousLevelTarget);
    // Drive and make-up ramp side by side in one pair, the level in both
    // lanes of another: each lane still computes start + position * step.
    const Double2 driveMakeupStart { driveStart, makeupStart }, driveMakeupStep { driveStep, makeupStep };

    // The output stage for frames [start, start + count) from their gains;
    // fadeAt (i) and onAt (i) give the fader's gain and state at frame i.
    const auto writeOutputs = [&] (int start, int count, const Double2* gains, auto fadeAt, auto onAt)
                                  __attribute__ ((always_inline))
    {
        for (int k = 0; k < count; ++k)
        {
            const int i = start + k;
            const Double2 position = Lanes::splat ((double) i);
            const Double2 driveMakeup = driveMakeupStart + position * driveMakeupStep;
            const Double2 drive = Lanes::broadcast<0> (driveMakeup);
            const Double2 makeup = Lanes::broadcast<1> (driveMakeup);
            const Double2 level = levelStart + position * levelStep;
            const Double2 x { inL[i], inR[i] };
            const Double2 out = onAt (i) ? level * ((makeup * SoftClipTable::clip (x * gains[k] * drive, table)) * fadeAt (i))
                                         : x * fadeAt (i);
            outL[i] = out[0];
            outR[i] = out[1];
        }
    };

    detector.detect (inL, inR, stretches[0], std::min (stretchLength, n));

    for (int start = 0, current = 0; start < n; start += stretchLength, current ^= 1)
    {
        const int count = std::min (stretchLength, n - start);
        const int nextStart = start + count;
        Double2* gains = stretches[current];
        // The next stretch's inputs are read before this stretch's outputs
        // are written: in place the two share buffers, never frames.
        computeGains (gains, count, inL + nextStart, inR + nextStart, std::min (stretchLength, n - nextStart),
                      stretches[current ^ 1]);

        if (fadeGains == nullptr && rampsAtRest)
            // On at a fader gain of exactly 1: multiplying by it changes nothing.
            SteadyOutputStage::write ({ inL + start, inR + start, outL + start, outR + start, gains,
                                        driveStart + 0.0, makeupStart + 0.0, levelStart + 0.0, table },
                                      count, outputWidth);
        else if (fadeGains == nullptr)
            writeOutputs (start, count, gains, [] (int) { return 1.0; }, [] (int) { return true; });
        else
            writeOutputs (start, count, gains, [fadeGains] (int i) { return fadeGains[i]; },
                          [effectiveOn] (int i) { return effectiveOn[i] == 1.0f; });
    }

    detector.store (channels[0], channels[1]);
    previousLevelTarget = levelTarget;
    previousThreshold = threshold;
    previousRatioAmount = ratioAmount;
    previousMakeup = makeupTarget;
    previousDrive = driveTarget;
}

__attribute__ ((target ("avx2")))
void LimiterProcessor::processWithAvx2 (const double* const* inputs, double* const* outputs, int n,
                                        const double* fadeGains, const float* effectiveOn) noexcept
{
    processFrames (inputs, outputs, n, fadeGains, effectiveOn);
}

void LimiterProcessor::processPlain (const double* const* inputs, double* const* outputs, int n,
                                     const double* fadeGains, const float* effectiveOn) noexcept
{
    processFrames (inputs, outputs, n, fadeGains, effectiveOn);
}

void LimiterProcessor::process (const double* const* inputs, double* const* outputs, int n,
                                const double* fadeGains, const float* effectiveOn) noexcept
{
    if (withAvx2)
        processWithAvx2 (inputs, outputs, n, fadeGains, effectiveOn);
    else
        processPlain (inputs, outputs, n, fadeGains, effectiveOn);
}
