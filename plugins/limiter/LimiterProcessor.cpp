#include "LimiterProcessor.h"

#include "SoftClipTable.h"

#include <cmath>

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

    const double* table = SoftClipTable::entries();
    StereoSideChain detector (channels[0], channels[1]);
    auto& left = detector.gainState (0);
    auto& right = detector.gainState (1);
    const double* inL = inputs[0];
    const double* inR = inputs[1];
    double* outL = outputs[0];
    double* outR = outputs[1];

    for (int i = 0; i < n; ++i)
    {
        const double position = (double) i;
        const double drive = previousDrive + position * driveStep;
        const double makeup = previousMakeup + position * makeupStep;
        const double level = previousLevelTarget + position * levelStep;

        const Double2 x { inL[i], inR[i] };
        Double2 e = detector.detect (x);
        e = Lanes::select (e > 1.0, Lanes::splat (1.0), e);
        const Double2 h = detector.smoothGain (Double2 { computeGain (left, e[0]), computeGain (right, e[1]) });

        Double2 out;
        if (effectiveOn[i] == 1.0f)
            out = level * ((makeup * SoftClipTable::clip (x * h * drive, table)) * fadeGains[i]);
        else
            out = x * fadeGains[i];

        outL[i] = out[0];
        outR[i] = out[1];
    }

    detector.store (channels[0], channels[1]);
    previousLevelTarget = levelTarget;
    previousThreshold = threshold;
    previousRatioAmount = ratioAmount;
    previousMakeup = makeupTarget;
    previousDrive = driveTarget;
}
