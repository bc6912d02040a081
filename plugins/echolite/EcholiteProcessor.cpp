#include "EcholiteProcessor.h"

#include "framework/SampleGuard.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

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
    std::fill (std::begin (lowPassMemory), std::end (lowPassMemory), 0.0);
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
    for (IIRFilter* filter : { inputShelf.get(), inputHighPass.get() })
        if (filter != nullptr)
            filter->reset();
    std::fill (std::begin (lowPassMemory), std::end (lowPassMemory), 0.0);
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

void EcholiteProcessor::rearmRefill() noexcept
{
    refilling = true;
    refillCount = 0;
    tapFading = true;
    tapFadeCount = 0.0;
}

namespace
{
// IIRFilter::processSample on a copy of the filter held in locals for one
// block: written through the owner's pointers, every output store could
// alias the states and would force them back to memory each sample. The same
// operations in the same order, so the results are the filter's own.
struct SmootherState
{
    double weight, pole, z1;

    explicit SmootherState (const IIRFilter& f) noexcept : weight (f.feedback1), pole (f.b0), z1 (f.z1) {}
    void store (IIRFilter& f) const noexcept { f.z1 = z1; }

    double process (double x) noexcept
    {
        z1 = weight * x + pole * z1;
        return z1;
    }
};

// The feedback low-pass in direct form I, with the IIRFilter's coefficients
// and its own memory of past inputs and outputs: the recursion waits on one
// multiplication and one addition per sample (feedback1 * y1 and the sum),
// where the transposed form that the IIRFilter keeps waits on four
// operations. The results equal the IIRFilter's up to rounding.
struct RecursiveState
{
    double b0, b1, b2, feedback1, feedback2, x1, x2, y1, y2;

    RecursiveState (const IIRFilter& f, const double (&m)[4]) noexcept
        : b0 (f.b0), b1 (f.b1), b2 (f.b2), feedback1 (f.feedback1), feedback2 (f.feedback2),
          x1 (m[0]), x2 (m[1]), y1 (m[2]), y2 (m[3])
    {
    }

    void store (double (&m)[4]) const noexcept
    {
        m[0] = x1;
        m[1] = x2;
        m[2] = y1;
        m[3] = y2;
    }

    double process (double x) noexcept
    {
        const double y = feedback1 * y1 + ((feedback2 * y2 + b2 * x2) + (b1 * x1 + b0 * x));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// RecursiveState for the first-order forms (the input shelf and high-pass),
// whose feedback2 and b2 are zero: their z2 only ever holds a zero, or a NaN
// that y and x carry anyway, so it is left out, as the reverbs' high-pass
// does; the results differ at most in the sign of a zero. Two registers and
// four operations fewer per filter in a loop with more states than registers.
struct FirstOrderState
{
    double b0, b1, feedback1, z1;

    explicit FirstOrderState (const IIRFilter& f) noexcept : b0 (f.b0), b1 (f.b1), feedback1 (f.feedback1), z1 (f.z1) {}

    void store (IIRFilter& f) const noexcept
    {
        f.z1 = z1;
        f.z2 = 0.0;
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = feedback1 * y + b1 * x;
        return y;
    }
};

// The feedback's damping pair (its low and high parts from the tap's share
// u, the high part weighted by the hi-damp gain), with its states held in
// locals for one block.
struct DampState
{
    double c, lowState, highState;

    double process (double u, double hiDamp) noexcept
    {
        const double lowNew = u + (lowState - u) * c;
        const double highNew = u + (highState + u) * c;
        const double low = lowState + lowNew;
        const double high = highNew - highState;
        lowState = lowNew;
        highState = highNew;
        return low + hiDamp * high;
    }
};

// The right channel's echo while the mode crossfades: from `from` to `to`
// over the switch fade, counted by `count`.
inline double crossfade (double from, double to, double& count, double length, double scale) noexcept
{
    if (count >= length)
        return to;
    const double echo = ((length - count) * from + count * to) * scale;
    count += 1.0;
    return echo;
}

// The fade of a block as the fader gave it.
struct FaderBlock
{
    const double* gains;
    const float* effectiveOn;

    double gain (int i) const noexcept { return gains[i]; }
    bool on (int i) const noexcept { return effectiveOn[i] == 1.0f; }
};

// A fader at rest on "on": multiplying by its gain of exactly 1 changes nothing.
struct SteadyOn
{
    static double gain (int) noexcept { return 1.0; }
    static bool on (int) noexcept { return true; }
};
} // namespace

void EcholiteProcessor::process (const double* in0, const double* in1, double* out0, double* out1, int n,
                                 const BlockSettings& settings, const double* fadeGains, const float* effectiveOn) noexcept
{
    if (n > 0 && ! delayLine.empty())
    {
        if (fadeGains == nullptr)
            processWith (in0, in1, out0, out1, n, settings, SteadyOn {});
        else
            processWith (in0, in1, out0, out1, n, settings, FaderBlock { fadeGains, effectiveOn });
    }

    previousFeedbackGain = settings.feedbackGain;
    previousHiDampGain = settings.hiDampGain;
    previousMix = settings.mix;
    delayStart = delaySamples;
}

template <class Fade>
void EcholiteProcessor::processWith (const double* in0, const double* in1, double* out0, double* out1, int n,
                                     const BlockSettings& settings, const Fade& fade) noexcept
{
    // The block is at rest when the delay glide's target stays where it
    // started and the smoother holds it exactly, and the gains' ramps stay
    // where they stand: then every sample has the same delay and gains.
    const double glideStart = delayStart;
    const bool glideAtRest = delaySamples == glideStart && delaySmoother->z1 == glideStart
                             && delaySmoother->feedback1 * glideStart + delaySmoother->b0 * delaySmoother->z1 == glideStart;
    const auto stays = [] (double target, double start) { return std::isfinite (start) && target == start; };
    const bool atRest = glideAtRest && stays (settings.feedbackGain, previousFeedbackGain)
                        && stays (settings.hiDampGain, previousHiDampGain) && stays (settings.mix, previousMix);

    if constexpr (std::is_same_v<Fade, SteadyOn>)
    {
        if (atRest && isSettled (settings.pingPong))
        {
            if (settings.pingPong)
                processSettled<true> (in0, in1, out0, out1, n);
            else
                processSettled<false> (in0, in1, out0, out1, n);
            return;
        }
    }

    if (atRest)
        processFrames<true> (in0, in1, out0, out1, n, settings, fade);
    else
        processFrames<false> (in0, in1, out0, out1, n, settings, fade);
}

template <bool atRest, class Fade>
void EcholiteProcessor::processFrames (const double* in0, const double* in1, double* out0, double* out1, int n,
                                       const BlockSettings& settings, const Fade& fade) noexcept
{
    const double r = n > 1 ? 1.0 / (n - 1) : 0.0;
    const double feedbackStep = (settings.feedbackGain - previousFeedbackGain) * r;
    const double hiDampStep = (settings.hiDampGain - previousHiDampGain) * r;
    const double delayStep = (delaySamples - delayStart) * r;
    const double mixStep = (double) (settings.mix - previousMix) * r;
    const double longest = bufferLength;
    const bool pingPong = settings.pingPong;

    // Every state the loop moves lives in a local for the block (see
    // SmootherState); the members take them back at the end.
    SmootherState smoother (*delaySmoother);
    FirstOrderState shelf (*inputShelf), highPass (*inputHighPass);
    RecursiveState lowPass (*feedbackLowPass, lowPassMemory);
    double* const line = delayLine.data();
    const int length = bufferLength;
    const int refillEnd = delaySamples;
    const double feedbackStart = previousFeedbackGain, hiDampStart = previousHiDampGain;
    const double mixStart = previousMix, glideStart = delayStart;
    // A ramp at rest gives start + i * 0 at every sample, which is start + 0.
    const auto ramp = [] (double start, double position, double step) noexcept
    {
        return atRest ? start + 0.0 : start + position * step;
    };
    const double switchLength = switchFadeLength, switchScale = switchFadeScale;
    const double fadeLength = tapFadeLength, fadeScale = tapFadeScale;
    DampState damp { dampCoefficient, dampLowState, dampHighState };
    double fadeCount = tapFadeCount, pingPongCount = pingPongFadeCount, monoCount = monoFadeCount;
    bool isRefilling = refilling, isTapFading = tapFading;
    int filled = refillCount, write = writeIndex;

    // Reads the line at a fractional distance behind the write position.
    const auto readTap = [line, length, &write] (double delay) noexcept
    {
        const int whole = (int) delay;
        int j0 = write - whole;
        if (j0 < 0)
            j0 += length;
        int j1 = j0 - 1;
        if (j1 < 0)
            j1 += length;
        return line[j0] + (line[j1] - line[j0]) * (delay - whole);
    };

    double full = 0.0;
    double half = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double position = (double) i;

        double d = atRest ? glideStart : smoother.process (glideStart + position * delayStep);
        if (! (d <= longest))
            d = longest;
        if (! (d >= 0.0))
            d = 0.0;

        // Guarded per sample: this loop waits on its filters, and the guard's
        // few integer operations run beside them for free, where a look at
        // the whole block first would cost a pass of its own.
        const double x0 = finiteOrSilence (in0[i]);
        const double x1 = finiteOrSilence (in1[i]);
        const double s = shelf.process (0.5 * (x1 + x0));

        // While refilling no tap is read and the feedback split only decays.
        double u = 0.0;
        if (! isRefilling)
        {
            full = readTap (d);
            half = readTap (d * 0.5);
            if (isTapFading)
            {
                const double rise = fadeCount * fadeScale;
                full *= rise;
                half *= rise;
                fadeCount += 1.0;
                if (fadeCount > fadeLength)
                    isTapFading = false;
            }
            u = 0.5 * full;
        }

        const double y = lowPass.process (damp.process (u, ramp (hiDampStart, position, hiDampStep)));
        const double h = highPass.process (s);

        if (isRefilling)
        {
            line[write] = h;
            // ">=": a delay shortened during the refill must still end it.
            if (++filled >= refillEnd)
            {
                filled = 0;
                isRefilling = false;
            }
        }
        else
        {
            line[write] = h + ramp (feedbackStart, position, feedbackStep) * y;
        }

        const double g = fade.gain (i);
        if (! fade.on (i))
        {
            out0[i] = g * x0;
            out1[i] = g * x1;
            // Every sample off re-arms the refill and the tap fade-in.
            isRefilling = true;
            filled = 0;
            isTapFading = true;
            fadeCount = 0.0;
        }
        else
        {
            const double m = ramp (mixStart, position, mixStep);
            double rightEcho;
            if (pingPong)
            {
                rightEcho = crossfade (full, half, pingPongCount, switchLength, switchScale);
                monoCount = 0.0;
            }
            else
            {
                rightEcho = crossfade (half, full, monoCount, switchLength, switchScale);
                pingPongCount = 0.0;
            }
            out0[i] = (m * full + x0) * g;
            out1[i] = (m * rightEcho + x1) * g;
        }

        if (++write >= length)
            write = 0;
    }

    smoother.store (*delaySmoother);
    shelf.store (*inputShelf);
    lowPass.store (lowPassMemory);
    highPass.store (*inputHighPass);
    dampLowState = damp.lowState;
    dampHighState = damp.highState;
    tapFadeCount = fadeCount;
    pingPongFadeCount = pingPongCount;
    monoFadeCount = monoCount;
    refilling = isRefilling;
    tapFading = isTapFading;
    refillCount = filled;
    writeIndex = write;
}

bool EcholiteProcessor::isSettled (bool pingPong) const noexcept
{
    return ! refilling && ! tapFading && (pingPong ? pingPongFadeCount : monoFadeCount) >= switchFadeLength;
}

template <bool pingPong>
void EcholiteProcessor::processSettled (const double* in0, const double* in1, double* out0, double* out1, int n) noexcept
{
    // At rest every frame reads the taps at the same distances behind the
    // write position, clamped as processFrames clamps them.
    double d = delayStart;
    if (! (d <= (double) bufferLength))
        d = bufferLength;
    if (! (d >= 0.0))
        d = 0.0;
    const int fullWhole = (int) d;
    const double fullFraction = d - fullWhole;
    const bool wholeDelay = fullFraction == 0.0;
    const double halfDelay = d * 0.5;
    const int halfWhole = (int) halfDelay;
    const double halfFraction = halfDelay - halfWhole;
    const bool wholeHalfDelay = halfFraction == 0.0;

    FirstOrderState shelf (*inputShelf), highPass (*inputHighPass);
    RecursiveState lowPass (*feedbackLowPass, lowPassMemory);
    // The ramps at rest, as processFrames computes them.
    const double hiDamp = previousHiDampGain + 0.0;
    const double feedback = previousFeedbackGain + 0.0;
    const double m = (double) previousMix + 0.0;
    DampState damp { dampCoefficient, dampLowState, dampHighState };
    double* const line = delayLine.data();
    const int length = bufferLength;
    int write = writeIndex;

    const auto behind = [length] (int index, int distance) noexcept
    {
        const int j = index - distance;
        return j < 0 ? j + length : j;
    };

    // Stretches that end where the write position or a tap reaches the end of
    // the line, so that within one every index just counts up.
    for (int i = 0; i < n;)
    {
        const int full0 = behind (write, fullWhole), full1 = behind (full0, 1);
        const int half0 = behind (write, halfWhole), half1 = behind (half0, 1);
        int count = std::min ({ n - i, length - write, length - full0, length - full1 });
        if constexpr (pingPong)
            count = std::min ({ count, length - half0, length - half1 });

        double* const written = line + write;
        const double* const fullNear = line + full0;
        const double* const fullFar = line + full1;
        const double* const halfNear = line + half0;
        const double* const halfFar = line + half1;
        const double* const x0s = in0 + i;
        const double* const x1s = in1 + i;
        double* const y0s = out0 + i;
        double* const y1s = out1 + i;

        for (int k = 0; k < count; ++k)
        {
            const double x0 = finiteOrSilence (x0s[k]);
            const double x1 = finiteOrSilence (x1s[k]);
            const double s = shelf.process (0.5 * (x1 + x0));

            // With a whole delay (always the full one at rest) the far sample's
            // share is a zero, which changes nothing but the sign of a zero
            // sample: such a sample alone takes the interpolation.
            const double near = fullNear[k], step = fullFar[k] - near;
            const double full = wholeDelay && near != 0.0 && std::fabs (step) <= DBL_MAX ? near : near + step * fullFraction;
            const double y = lowPass.process (damp.process (0.5 * full, hiDamp));
            const double h = highPass.process (s);
            written[k] = h + feedback * y;

            double rightEcho = full;
            if constexpr (pingPong)
            {
                const double halfNearest = halfNear[k];
                rightEcho = wholeHalfDelay && halfNearest != 0.0
                                ? halfNearest
                                : halfNearest + (halfFar[k] - halfNearest) * halfFraction;
            }
            y0s[k] = m * full + x0;
            y1s[k] = m * rightEcho + x1;
        }

        i += count;
        write += count;
        if (write >= length)
            write = 0;
    }

    if (n > 0)
        (pingPong ? monoFadeCount : pingPongFadeCount) = 0.0;
    shelf.store (*inputShelf);
    lowPass.store (lowPassMemory);
    highPass.store (*inputHighPass);
    dampLowState = damp.lowState;
    dampHighState = damp.highState;
    writeIndex = write;
}
