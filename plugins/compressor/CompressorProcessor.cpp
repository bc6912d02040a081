#include "CompressorProcessor.h"

#include <algorithm>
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

void CompressorProcessor::computeGains (StereoSideChain::GainState& state, Double2* levels, int channel, int n) const noexcept
{
    const double t = threshold;
    StereoSideChain::GainState channelState = state;

    for (int i = 0; i < n; ++i)
    {
        // Sustained compression, the usual case under the mastering presets:
        // the level stays at or above T after the attack. The state then only
        // repeats itself, so this run costs little more than its pow calls.
        if (channelState.attackCount >= attackLength && levels[i][channel] >= t)
        {
            const double k = kneeGain, p = curveExponent;
            for (; i < n && levels[i][channel] >= t; ++i)
                levels[i][channel] = k * std::pow (levels[i][channel], p);

            channelState.releaseCount = 1.0;
            channelState.active = true;
            channelState.gain = levels[i - 1][channel];
            if (i == n)
                break;
        }

        const double e = levels[i][channel];
        double g;
        if (e >= t)
        {
            channelState.releaseCount = 1.0;
            channelState.active = true;
            const double a = channelState.attackCount;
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
                channelState.attackCount = a + 1.0;
            }
        }
        else
        {
            channelState.attackCount = 1.0;
            const double r = channelState.releaseCount;
            if (channelState.active && ! (r > releaseLength))
            {
                g = 2.0 - kneeGain * std::pow (2.0 * t - e, curveExponent);
                channelState.releaseCount = r + 1.0;
            }
            else
            {
                channelState.active = false;
                g = channelState.idleGain();
            }
        }
        channelState.gain = g;
        levels[i][channel] = g;
    }

    state = channelState;
}

void CompressorProcessor::process (const double* const* inputs, double* const* outputs, int n,
                                   const double* fadeGains, const float* effectiveOn) noexcept
{
    const double makeupStep = n > 1 ? (makeupTarget - previousMakeup) / (n - 1) : 0.0;

    // Locals: the output stores could otherwise alias the members, which
    // would then be read again for every frame.
    const double makeupStart = previousMakeup;
    const double* inL = inputs[0];
    const double* inR = inputs[1];
    double* outL = outputs[0];
    double* outR = outputs[1];

    StereoSideChain detector (channels[0], channels[1]);
    // Per frame of a stretch: the envelopes, turned in place into the gains.
    Double2 levels[stretchLength];

    // The output stage for frames [start, start + count); fadeAt (i) and
    // onAt (i) give the fader's gain and state at frame i.
    const auto writeOutputs = [&] (int start, int count, auto fadeAt, auto onAt)
    {
        StereoSideChain::Smoother smoother = detector.gainSmootherState();
        double position = (double) start;
        for (int k = 0; k < count; ++k, position += 1.0)
        {
            const int i = start + k;
            const double makeup = makeupStart + position * makeupStep;
            const Double2 x { inL[i], inR[i] };
            const Double2 h = smoother.process (levels[k]);
            const Double2 out = onAt (i) ? (h * x) * (makeup * fadeAt (i)) : fadeAt (i) * x;
            outL[i] = out[0];
            outR[i] = out[1];
        }
        detector.setGainSmootherState (smoother);
    };

    for (int start = 0; start < n; start += stretchLength)
    {
        const int count = std::min (stretchLength, n - start);
        detector.detect (inL + start, inR + start, levels, count);
        for (int ch = 0; ch < numChannels; ++ch)
            computeGains (detector.gainState (ch), levels, ch, count);

        if (fadeGains == nullptr)
            // On at a fader gain of exactly 1: multiplying by it changes nothing.
            writeOutputs (start, count, [] (int) { return 1.0; }, [] (int) { return true; });
        else
            writeOutputs (start, count, [fadeGains] (int i) { return fadeGains[i]; },
                          [effectiveOn] (int i) { return effectiveOn[i] == 1.0f; });
    }

    detector.store (channels[0], channels[1]);
    previousMakeup = makeupTarget;
}
