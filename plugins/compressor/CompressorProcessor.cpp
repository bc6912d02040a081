#include "CompressorProcessor.h"

#include <cmath>

void CompressorProcessor::prepare (double sampleRate)
{
    for (auto& channel : channels)
    {
        channel.prepare (sampleRate);
        channel.releaseCount = 1.0;
        channel.attackCount = 1.0;
    }
    previousMakeup = 0.0;
}

void CompressorProcessor::setThreshold (double newThreshold) noexcept
{
    threshold = newThreshold;
    updateCurve();
}

void CompressorProcessor::setRatio (double newRatio) noexcept
{
    ratio = newRatio;
    updateCurve();
    attackSlope = (ratio - 1.0) / attackLength;
}

void CompressorProcessor::setAttackLength (double samples) noexcept
{
    attackLength = samples;
    attackSlope = (ratio - 1.0) / attackLength;
}

void CompressorProcessor::updateCurve() noexcept
{
    // k * e^p is 1 at e = T and k at e = 1, i.e. the ratio's slope in the log domain.
    kneeGain = (1.0 - threshold) / ratio + threshold;
    curveExponent = threshold < 1.0 ? std::log (1.0 / kneeGain) / std::log (threshold) : 0.0;
    makeupTarget = 1.0 / kneeGain;
}

double CompressorProcessor::computeGain (SideChain& channel, double e) const noexcept
{
    const double t = threshold;
    double g;
    if (e >= t)
    {
        channel.releaseCount = 1.0;
        channel.active = true;
        const double a = channel.attackCount;
        if (a >= attackLength)
        {
            g = kneeGain * std::pow (e, curveExponent);
        }
        else
        {
            // Attack in progress: the ratio grows by attackSlope per sample.
            const double m = (1.0 - t) / (a * attackSlope + 1.0) + t;
            const double q = t < 1.0 ? std::log (1.0 / m) / std::log (t) : 0.0;
            g = m * std::pow (e, q);
            channel.attackCount = a + 1.0;
        }
    }
    else
    {
        channel.attackCount = 1.0;
        const double r = channel.releaseCount;
        if (channel.active && ! (r > releaseLength))
        {
            g = 2.0 - kneeGain * std::pow (2.0 * t - e, curveExponent);
            channel.releaseCount = r + 1.0;
        }
        else
        {
            channel.active = false;
            g = channel.idleGain();
        }
    }
    channel.gain = g;
    return g;
}

void CompressorProcessor::process (const double* const* inputs, double* const* outputs, int n,
                                   const double* fadeGains, const float* effectiveOn) noexcept
{
    const double makeupStep = n > 1 ? (makeupTarget - previousMakeup) / (n - 1) : 0.0;

    // Sample by sample with both channels inside: the two detectors are
    // independent recursions, so the processor can overlap them; local copies
    // keep their states in registers while the outputs are written.
    SideChain local[numChannels] = { channels[0], channels[1] };

    for (int i = 0; i < n; ++i)
    {
        const bool on = effectiveOn[i] == 1.0f;
        const double makeup = previousMakeup + (double) i * makeupStep;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            SideChain& channel = local[ch];
            const double x = inputs[ch][i];
            const double h = channel.smoothGain (computeGain (channel, channel.detect (x)));
            outputs[ch][i] = on ? (h * x) * (makeup * fadeGains[i]) : fadeGains[i] * x;
        }
    }

    channels[0] = local[0];
    channels[1] = local[1];
    previousMakeup = makeupTarget;
}
