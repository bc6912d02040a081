#pragma once

#include "framework/IIRFilter.h"

#include <memory>
#include <vector>

// Echolite's signal path: the two inputs mixed to mono, shelved and
// high-passed, written into a circular line of five seconds with filtered
// feedback; the echo is added to each dry channel. The delay length glides
// (linear across a block, then a 1 Hz smoother); after every switch-on the
// line is refilled with one delay length of fresh input before the echoes
// fade in; the right channel can take its echo from half the delay time
// (ping-pong), crossfading over 5 ms when that mode changes.
//
// Thread contract: prepare() runs while no block is processed (it allocates);
// the setters run under the owning effect's lock; process() runs on the audio
// thread and never allocates.
class EcholiteProcessor final
{
public:
    // Builds the line (zeroed) and the filters for the rate and arms the refill.
    void prepare (double sampleRate);

    // Silences the line and the filters and re-arms the refill, as after
    // prepare (the host's resume); the delay length and its glide stay.
    void reset() noexcept;

    int getBufferLength() const noexcept { return bufferLength; }
    int getMinDelay() const noexcept { return minDelay; }
    double getRate() const noexcept { return rate; }

    // Target delay length in samples, kept within minDelay .. bufferLength so
    // that no tap reads outside the line.
    void setDelaySamples (int samples) noexcept;
    int getDelaySamples() const noexcept { return delaySamples; }

    // Starts the glide at a length (not the target): the smoother then holds
    // it, so the first block after a rate change does not sweep up from 0.
    void presetDelay (int samples) noexcept;

    struct BlockSettings
    {
        double feedbackGain = 0.0;
        double hiDampGain = 0.0;
        float mix = 0.0f;
        bool pingPong = false;
    };

    // Processes n samples. Inputs and outputs may be the same buffers. Where
    // effectiveOn[i] is not 1 the dry input passes and the refill re-arms;
    // every output sample is scaled by fadeGains[i]. Null fadeGains stand for
    // a fader at rest with the effect on: every gain 1, every frame on.
    void process (const double* in0, const double* in1, double* out0, double* out1, int n,
                  const BlockSettings& settings, const double* fadeGains, const float* effectiveOn) noexcept;

    bool isRefilling() const noexcept { return refilling; }

private:
    void rearmRefill() noexcept;
    template <class Fade>
    void processWith (const double* in0, const double* in1, double* out0, double* out1, int n,
                      const BlockSettings& settings, const Fade& fade) noexcept;
    // process() for one kind of fade (fade.gain (i) and fade.on (i) give the
    // fader's gain and state at frame i), for a block at rest (delay and
    // gains the same at every sample) or not.
    template <bool atRest, class Fade>
    void processFrames (const double* in0, const double* in1, double* out0, double* out1, int n,
                        const BlockSettings& settings, const Fade& fade) noexcept;

    // processFrames for the common block: at rest, the fader steadily on, no
    // refill, no tap fade-in and no mode crossfade under way. The same
    // arithmetic per sample, without the branches, in stretches where no
    // index of the line wraps.
    bool isSettled (bool pingPong) const noexcept;
    template <bool pingPong>
    void processSettled (const double* in0, const double* in1, double* out0, double* out1, int n) noexcept;

    static constexpr int bufferSeconds = 5;
    static constexpr double minDelaySeconds = 0.01;

    double rate = 0.0;
    int intRate = 0;
    int bufferLength = 0;
    int minDelay = 0;
    std::vector<double> delayLine;

    std::unique_ptr<IIRFilter> inputShelf, feedbackLowPass, inputHighPass, delaySmoother;

    int delaySamples = 0;
    double delayStart = 0.0;
    int refillCount = 0;
    int writeIndex = 0;
    bool refilling = true;

    bool tapFading = true;
    double tapFadeCount = 0.0;
    double tapFadeLength = 1.0;
    double tapFadeScale = 1.0;

    double pingPongFadeCount = 0.0;
    double monoFadeCount = 0.0;
    double switchFadeLength = 1.0;
    double switchFadeScale = 1.0;

    // The feedback low-pass's last two inputs and outputs (x1, x2, y1, y2): it
    // runs in direct form, and feedbackLowPass gives only its coefficients.
    double lowPassMemory[4] {};
    double dampLowState = 0.0;
    double dampHighState = 0.0;
    double dampCoefficient = 0.794;

    double previousFeedbackGain = 0.0;
    double previousHiDampGain = 0.0;
    float previousMix = -1.0f;
};
