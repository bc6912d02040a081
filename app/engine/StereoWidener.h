#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/*  The effect chain's own stereo stage: Wide (L' = a + amount (a - b)) or Mono
    (L' = a + amount b), with a = gain L and b = gain R, in single precision.

    The message thread writes the settings (presets) while the audio thread
    reads them in process: each is an atomic of its own, read relaxed; a preset
    that lands mid-block is seen from the next block or sample on.
*/
struct StereoWidener final
{
    std::atomic<int32_t> enabled { 1 };
    std::atomic<int32_t> wide { 0 };
    std::atomic<float> amount { 1.0f };
    std::atomic<float> gain { 1.0f };

    /** Audio thread. Only a two-channel buffer is changed, only while enabled. */
    void process (juce::AudioBuffer<float>& buffer);

    /** 0 enabled (>= 0.5), 1 wide (>= 0.5), 2 gain, 3 amount; others ignored. */
    void setParameter (int index, float value);

    float isEnabled() const;
    void prepare() {}
};
