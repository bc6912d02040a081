#pragma once

#include "engine/FfmpegHandles.h"

#include <atomic>
#include <cmath>
#include <cstdint>

/*  The player's one time type and its clock. Times inside the player are
    integer microseconds; stream ticks and seconds (the player's interface)
    convert here and nowhere else.
    Media time counts from the clip's first picture (its first sound for a
    recording): the start offset of the stream's own time is removed once,
    where a frame is decoded.
    The sound clock is the media time of the sound being played: written by
    the thread pulling sound (and by seeks, which hold the sound path off),
    read by the display on its own thread.
*/
class MediaClock final
{
public:
    static constexpr int64_t microsecondsPerSecond = 1000000;
    static constexpr AVRational microseconds { 1, 1000000 };

    static double toSeconds (int64_t us) noexcept                 { return (double) us / (double) microsecondsPerSecond; }
    /** Truncated toward zero, as a position asked for in seconds lands. */
    static int64_t fromSeconds (double seconds) noexcept           { return (int64_t) (seconds * (double) microsecondsPerSecond); }
    static int64_t fromTicks (int64_t ticks, AVRational timeBase)  { return av_rescale_q (ticks, timeBase, microseconds); }
    static int64_t toTicks (int64_t us, AVRational timeBase)       { return av_rescale_q (us, microseconds, timeBase); }
    /** One picture's time at a frame rate (whole microseconds, rounded down). */
    static int64_t frameDuration (AVRational frameRate)            { return microsecondsPerSecond * frameRate.den / frameRate.num; }
    /** The time of so many samples at a rate, to the nearest microsecond. */
    static int64_t ofSamples (int64_t samples, double sampleRate) noexcept
    {
        return sampleRate > 0.0 ? std::llround ((double) samples * (double) microsecondsPerSecond / sampleRate) : 0;
    }
    /** Whole samples at a rate in a time (rounded down). */
    static int64_t samplesIn (int64_t us, double sampleRate) noexcept
    {
        return (int64_t) std::floor ((double) us * sampleRate / (double) microsecondsPerSecond);
    }

    //==============================================================================
    /** The sound clock, media time. Any thread. */
    int64_t now() const noexcept           { return clock.load(); }
    void set (int64_t us) noexcept         { clock.store (us); }
    /** Moves on by a block played without sound (a clip without a sound
        stream still runs at the device's pace). */
    void advance (int samples, double sampleRate) noexcept   { clock.store (clock.load() + ofSamples (samples, sampleRate)); }

private:
    std::atomic<int64_t> clock { 0 };
};
