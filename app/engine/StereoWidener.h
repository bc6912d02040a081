#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <mutex>

/*  The effect chain's own stereo stage: Wide (L' = a + amount (a - b)) or Mono
    (L' = a + amount b), with a = gain L and b = gain R, in single precision.

    Writers (presets and resets on the message thread, or the worker rendering
    a save) publish the four settings together; the audio thread reads them in
    process and runs each block with one whole set, never with some settings
    of one preset and some of the next (switching on at the previous gain
    would play a block too loud). A set that is being written while a block
    starts leaves that block at the set the previous block used. The audio
    thread takes no lock; writers serialise among themselves.
*/
struct StereoWidener final
{
    struct Settings
    {
        int32_t enabled, wide;
        float amount, gain;
    };

    /** The published settings, for readers that need no whole set (tests, anyActive). */
    std::atomic<int32_t> enabled { 1 };
    std::atomic<int32_t> wide { 0 };
    std::atomic<float> amount { 1.0f };
    std::atomic<float> gain { 1.0f };

    /** Audio thread. Only a two-channel buffer is changed, only while enabled. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Writers. Publishes all four settings at once. */
    void set (Settings newSettings);

    /** Writers. 0 enabled (>= 0.5), 1 wide (>= 0.5), 2 gain, 3 amount; others ignored. */
    void setParameter (int index, float value);

    /** Writers. The settings as published. */
    Settings get() const;

    float isEnabled() const;
    void prepare() {}

private:
    bool readWhole (Settings& result) const;
    void publish (Settings newSettings);   // with writerLock held

    // Odd while a writer is between its first and last store.
    std::atomic<uint32_t> version { 0 };
    std::mutex writerLock;

    // Audio thread only: the last whole set it read; off until it has read one.
    Settings lastWhole { 0, 0, 1.0f, 1.0f };
};
