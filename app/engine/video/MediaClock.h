#pragma once

#include "engine/FfmpegHandles.h"

#include <atomic>
#include <cmath>
#include <cstdint>

/*  The player's one time type and its clock. Times inside the player are
    integer microseconds; stream ticks and seconds (the player's interface)
    convert here and nowhere else.
    The sound clock is the time of the sound being played, in seconds of the
    stream's own time: written by the thread pulling sound (and by seeks,
    which hold the sound path off), read by the display on its own thread.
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

    //==============================================================================
    /** The sound clock in seconds. Any thread. */
    double now() const noexcept            { return clock.load(); }
    void set (double seconds) noexcept     { clock.store (seconds); }
    void set (int64_t us) noexcept         { clock.store (toSeconds (us)); }
    /** Moves on by a block played without sound (a clip without a sound
        stream still runs at the device's pace). */
    void advance (int samples, double secondsPerSample) noexcept   { clock.store (clock.load() + samples * secondsPerSample); }

private:
    std::atomic<double> clock { 0.0 };
};
