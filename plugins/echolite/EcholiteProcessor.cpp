#include "EcholiteProcessor.h"

#include "framework/SampleGuard.h"

#include <algorithm>

namespace
{
std::unique_ptr<IIRFilter> makeFilter (int type, double frequency, double q, double gain, double sampleRate)
{
    IIRFilterDesign design;
    design.type = type;
    design.frequency = frequency;
    design.q = q;
    design.gain = gain;
    design.sampleRate = sampleRate;
    return std::make_unique<IIRFilter> (&design);
}
} // namespace

void EcholiteProcessor::prepare (double sampleRate)
{
    rate = sampleRate;
    intRate = (int) sampleRate;
    dampCoefficient = intRate == 48000 ? 0.81 : 0.794;

    bufferLength = bufferSeconds * intRate;
    minDelay = (int) (rate * minDelaySeconds);
    refillCount = 0;
    writeIndex = 0;
    pingPongFadeCount = 0.0;
    monoFadeCount = 0.0;
    tapFadeCount = 0.0;
    tapFadeLength = rate * 0.005;
    tapFadeScale = 1.0 / tapFadeLength;
    delayStart = 0.0;
    refilling = true;
    tapFading = true;
    dampLowState = 0.0;
    dampHighState = 0.0;
    delaySamples = 0;

    // Zeroed, because a glide to a longer delay reads slots that no refill has
    // written since the line was made.
    delayLine.assign ((size_t) std::max (bufferLength, 1), 0.0);

    switchFadeLength = rate * minDelaySeconds * 0.5;
    switchFadeScale = 1.0 / switchFadeLength;

    previousFeedbackGain = 0.0;
    previousHiDampGain = 0.0;
    previousMix = -1.0f;

    inputShelf = makeFilter (IIRFilter::highShelf1, 12000.0, 1.0, -24.0, rate);
    feedbackLowPass = makeFilter (IIRFilter::lowPassQ, 4000.0, 0.78, 0.0, rate);
    inputHighPass = makeFilter (IIRFilter::highPass1, 40.0, 1.0, 0.0, rate);
    delaySmoother = makeFilter (IIRFilter::onePoleSmoother, 1.0, 1.0, 0.0, rate);
}

void EcholiteProcessor::reset() noexcept
{
    std::fill (delayLine.begin(), delayLine.end(), 0.0);
    for (IIRFilter* filter : { inputShelf.get(), feedbackLowPass.get(), inputHighPass.get() })
        if (filter != nullptr)
            filter->reset();
    dampLowState = 0.0;
    dampHighState = 0.0;
    rearmRefill();
}

void EcholiteProcessor::setDelaySamples (int samples) noexcept
{
    delaySamples = std::clamp (samples, std::min (minDelay, bufferLength), bufferLength);
}

void EcholiteProcessor::presetDelay (int samples) noexcept
{
    delayStart = std::clamp (samples, std::min (minDelay, bufferLength), bufferLength);
    // The smoother's output is input weight * x + pole * state: with the state
    // at x it stays at x.
    delaySmoother->z1 = delayStart * (1.0 - delaySmoother->feedback1) / delaySmoother->b0;
}

double EcholiteProcessor::readTap (double delay) const noexcept
{
    const int whole = (int) delay;
    int j0 = writeIndex - whole;
    if (j0 < 0)
        j0 += bufferLength;
    int j1 = j0 - 1;
    if (j1 < 0)
        j1 += bufferLength;
    return delayLine[(size_t) j0] + (delayLine[(size_t) j1] - delayLine[(size_t) j0]) * (delay - whole);
}

void EcholiteProcessor::rearmRefill() noexcept
{
    refilling = true;
    refillCount = 0;
    tapFading = true;
    tapFadeCount = 0.0;
}

void EcholiteProcessor::process (const double* in0, const double* in1, double* out0, double* out1, int n,
                                 const BlockSettings& settings, const double* fadeGains, const float* effectiveOn) noexcept
{
    if (n <= 0 || delayLine.empty())
    {
        previousFeedbackGain = settings.feedbackGain;
        previousHiDampGain = settings.hiDampGain;
        previousMix = settings.mix;
        delayStart = delaySamples;
        return;
    }

    const double r = n > 1 ? 1.0 / (n - 1) : 0.0;
    const double feedbackStep = (settings.feedbackGain - previousFeedbackGain) * r;
    const double hiDampStep = (settings.hiDampGain - previousHiDampGain) * r;
    const double delayStep = (delaySamples - delayStart) * r;
    const double mixStep = (double) (settings.mix - previousMix) * r;
    const double longest = bufferLength;
    const double c = dampCoefficient;

    double full = 0.0;
    double half = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double position = (double) i;

        double d = delayStart + position * delayStep;
        delaySmoother->processSample (&d);
        if (! (d <= longest))
            d = longest;
        if (! (d >= 0.0))
            d = 0.0;

        const double x0 = finiteOrSilence (in0[i]);
        const double x1 = finiteOrSilence (in1[i]);
        double s = 0.5 * (x1 + x0);
        inputShelf->processSample (&s);

        // While refilling no tap is read and the feedback split only decays.
        double u = 0.0;
        if (! refilling)
        {
            full = readTap (d);
            half = readTap (d * 0.5);
            if (tapFading)
            {
                const double fade = tapFadeCount * tapFadeScale;
                full *= fade;
                half *= fade;
                tapFadeCount += 1.0;
                if (tapFadeCount > tapFadeLength)
                    tapFading = false;
            }
            u = 0.5 * full;
        }

        const double lowNew = u + (dampLowState - u) * c;
        const double highNew = u + (dampHighState + u) * c;
        const double low = dampLowState + lowNew;
        const double high = highNew - dampHighState;
        dampLowState = lowNew;
        dampHighState = highNew;

        double y = low + (previousHiDampGain + position * hiDampStep) * high;
        feedbackLowPass->processSample (&y);

        double h = s;
        inputHighPass->processSample (&h);

        if (refilling)
        {
            delayLine[(size_t) writeIndex] = h;
            // ">=": a delay shortened during the refill must still end it.
            if (++refillCount >= delaySamples)
            {
                refillCount = 0;
                refilling = false;
            }
        }
        else
        {
            delayLine[(size_t) writeIndex] = h + (previousFeedbackGain + position * feedbackStep) * y;
        }

        const double g = fadeGains[i];
        if (effectiveOn[i] != 1.0f)
        {
            out0[i] = g * x0;
            out1[i] = g * x1;
            rearmRefill();
        }
        else
        {
            const double m = previousMix + position * mixStep;
            double rightEcho;
            if (settings.pingPong)
            {
                if (pingPongFadeCount < switchFadeLength)
                {
                    rightEcho = ((switchFadeLength - pingPongFadeCount) * full + pingPongFadeCount * half) * switchFadeScale;
                    pingPongFadeCount += 1.0;
                }
                else
                {
                    rightEcho = half;
                }
                monoFadeCount = 0.0;
            }
            else
            {
                if (monoFadeCount < switchFadeLength)
                {
                    rightEcho = ((switchFadeLength - monoFadeCount) * half + monoFadeCount * full) * switchFadeScale;
                    monoFadeCount += 1.0;
                }
                else
                {
                    rightEcho = full;
                }
                pingPongFadeCount = 0.0;
            }
            out0[i] = (m * full + x0) * g;
            out1[i] = (m * rightEcho + x1) * g;
        }

        if (++writeIndex >= bufferLength)
            writeIndex = 0;
    }

    previousFeedbackGain = settings.feedbackGain;
    previousHiDampGain = settings.hiDampGain;
    previousMix = settings.mix;
    delayStart = delaySamples;
}
