#pragma once

#include <cstdint>
#include <memory>
#include <vector>

/**
    Turns each change of an effect's On/Off value into a fade-out of the old
    state followed by a fade-in of the new one (16 ms each), continuing across
    blocks. A change during a ramp reverses it where it stands.

    Made in the effect's setSampleRate with the live On/Off value; process is
    called once per block on the audio thread. It allocates only when a block
    is longer than any before (call reserve from setSampleRate to avoid even that).
*/
class OnOffFader
{
public:
    enum State : int32_t { idle = 0, fadingOut = 1, fadingIn = 2 };

    OnOffFader (double sampleRate, float initialValue);

    /** Makes room for blocks of up to maximumBlockLength samples. */
    void reserve (int maximumBlockLength);

    /** Fills gains[0..n) for the block and the per-sample effective state
        (getEffectiveOn). At sample i an effect outputs processed * gains[i]
        where the effective state is 1.0, else input * gains[i]. */
    void process (float value, double* gains, int n);

    /** Per sample of the last block: 1.0 where "on" is in force, 0.0 where "off" is. */
    const float* getEffectiveOn() const noexcept    { return effectiveOn.data(); }

    int32_t rampLength;
    double rampLengthValue;
    double rampSeconds = 0.016;
    double sampleRate;
    double idleGain = 1.0;
    std::unique_ptr<double[]> fadeInTable;
    std::unique_ptr<double[]> fadeOutTable;
    int32_t position = 0;
    int32_t blockLength = 0;
    float lastValue;
    std::vector<float> effectiveOn;
    int32_t state = idle;
};
