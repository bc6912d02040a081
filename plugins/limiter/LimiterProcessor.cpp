#include "LimiterProcessor.h"

#include "SoftClipTable.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

void LimiterProcessor::prepare (double sampleRate)
{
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

void LimiterProcessor::process (const double* const* inputs, double* const* outputs, int n,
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
    // The envelopes of a stretch's frames.
    Double2 envelopes[stretchLength];

    // The gain computer and the output stage for frames [start, start + count);
    // fadeAt (i) and onAt (i) give the fader's gain and state at frame i.
    // A ramp at rest (target where it started) gives start + position * 0,
    // which is start + 0, at every frame.
    const auto stays = [] (double target, double start) { return std::isfinite (start) && target == start; };
    const bool rampsAtRest = stays (makeupTarget, previousMakeup) && stays (driveTarget, previousDrive)
                             && stays (levelTarget, previousLevelTarget);

    const auto writeOutputs = [&] (int start, int count, auto fadeAt, auto onAt, auto atRest)
    {
        StereoSideChain::Smoother smoother = detector.gainSmootherState();
        StereoSideChain::GainState left = detector.gainState (0), right = detector.gainState (1);
        // Drive and make-up ramp side by side in one pair, the level in both
        // lanes of another: each lane still computes start + position * step.
        const Double2 driveMakeupStart { driveStart, makeupStart }, driveMakeupStep { driveStep, makeupStep };
        Double2 position = Lanes::splat ((double) start);
        for (int k = 0; k < count; ++k, position += 1.0)
        {
            const int i = start + k;
            const Double2 driveMakeup = atRest ? driveMakeupStart + 0.0 : driveMakeupStart + position * driveMakeupStep;
            const Double2 drive = Lanes::broadcast<0> (driveMakeup);
            const Double2 makeup = Lanes::broadcast<1> (driveMakeup);
            const Double2 level = atRest ? Lanes::splat (levelStart + 0.0) : levelStart + position * levelStep;

            const Double2 x { inL[i], inR[i] };
            const Double2 e = envelopes[k];
            const Double2 h = smoother.process (Double2 { computeGain (left, e[0]), computeGain (right, e[1]) });
            const Double2 out = onAt (i) ? level * ((makeup * SoftClipTable::clip (x * h * drive, table)) * fadeAt (i))
                                         : x * fadeAt (i);
            outL[i] = out[0];
            outR[i] = out[1];
        }
        detector.setGainSmootherState (smoother);
        detector.gainState (0) = left;
        detector.gainState (1) = right;
    };

    for (int start = 0; start < n; start += stretchLength)
    {
        const int count = std::min (stretchLength, n - start);
        detector.detect (inL + start, inR + start, envelopes, count);

        if (fadeGains == nullptr && rampsAtRest)
            // On at a fader gain of exactly 1: multiplying by it changes nothing.
            writeOutputs (start, count, [] (int) { return 1.0; }, [] (int) { return true; }, std::true_type {});
        else if (fadeGains == nullptr)
            writeOutputs (start, count, [] (int) { return 1.0; }, [] (int) { return true; }, std::false_type {});
        else
            writeOutputs (start, count, [fadeGains] (int i) { return fadeGains[i]; },
                          [effectiveOn] (int i) { return effectiveOn[i] == 1.0f; }, std::false_type {});
    }

    detector.store (channels[0], channels[1]);
    previousLevelTarget = levelTarget;
    previousThreshold = threshold;
    previousRatioAmount = ratioAmount;
    previousMakeup = makeupTarget;
    previousDrive = driveTarget;
}
