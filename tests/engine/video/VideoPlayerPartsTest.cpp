// The player's small parts on their own: the clock's conversions, the
// display's choice of picture and the seeker's landing rules.
#include "engine/video/DisplayPicker.h"
#include "engine/video/MediaClock.h"
#include "engine/video/Seeker.h"

#include <gtest/gtest.h>

TEST (MediaClock, ConversionsAtCameraRatesAndOddTimeBases)
{
    // Each row's last column is picture 100's time in stream ticks; for 23.976, 100 × 1001 / 24000
    // s at 24000 ticks a second gives 100100, and for 30 fps at 1/15360, 100 / 30 s gives 51200.
    struct Row { const char* what; AVRational rate, timeBase; int64_t frameUs; int64_t ticksOfFrame100; };
    const Row rows[] = {
        { "23.976", { 24000, 1001 }, { 1, 24000 }, 41708, 100100 },
        { "29.97", { 30000, 1001 }, { 1, 30000 }, 33366, 100100 },
        { "29.97 in 90 kHz", { 30000, 1001 }, { 1, 90000 }, 33366, 300300 },
        { "30", { 30, 1 }, { 1, 15360 }, 33333, 51200 },
        { "60", { 60, 1 }, { 1, 600 }, 16666, 1000 },
        { "25 in a time base of 1001ths", { 25, 1 }, { 1001, 25025 }, 40000, 100 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // The expected durations are cut to whole microseconds, not rounded: 1001 / 30000 s is
        // 33366.67 µs and 1 / 60 s is 16666.67 µs, and the rows expect 33366 and 16666.
        EXPECT_EQ (MediaClock::frameDuration (r.rate), r.frameUs);
        // Picture 100's time, from stream ticks and back, exactly.
        const int64_t us = MediaClock::fromTicks (r.ticksOfFrame100, r.timeBase);
        EXPECT_NEAR ((double) us, 100.0 * r.rate.den / r.rate.num * 1e6, 1.0);
        // Converting back to ticks must give the exact count again, while the microsecond value
        // itself may miss the true time by up to 1 µs.
        EXPECT_EQ (MediaClock::toTicks (us, r.timeBase), r.ticksOfFrame100);
        EXPECT_DOUBLE_EQ (MediaClock::toSeconds (us), (double) us / 1e6);
    }

    // 1.9999999 s is 1999999.9 µs, and the fraction is dropped; a negative time converts in the
    // same way.
    EXPECT_EQ (MediaClock::fromSeconds (1.9999999), 1999999) << "seconds truncate";
    EXPECT_EQ (MediaClock::fromSeconds (-0.5), -500000);
    EXPECT_EQ (MediaClock::fromTicks (3, { 1, 3 }), 1000000);
}

TEST (MediaClock, TheSoundClockIsSetAndAdvancedByBlocks)
{
    MediaClock clock;
    clock.set (2500000);
    EXPECT_EQ (clock.now(), 2500000);
    clock.advance (1024, 44100.0);
    // 1024 / 44100 s is 23219.95 µs, which rounds to 23220.
    EXPECT_EQ (clock.now(), 2500000 + 23220) << "1024 samples at 44.1 kHz, to the nearest microsecond";
    // Setting an earlier time is allowed, so the clock can move back, as it would after a seek.
    clock.set (250000);
    EXPECT_EQ (clock.now(), 250000);

    // Sample counts and times at a device rate, and back.
    EXPECT_EQ (MediaClock::ofSamples (48000, 48000.0), 1000000);
    EXPECT_EQ (MediaClock::samplesIn (MediaClock::ofSamples (12345, 44100.0), 44100.0), 12345);
    // 999 µs at 48 kHz is 47.95 samples, and only whole samples count.
    EXPECT_EQ (MediaClock::samplesIn (999, 48000.0), 47) << "whole samples, rounded down";
}

TEST (DisplayPicker, NormalPlayShowsAPictureFromHalfABlockBeforeUntilOnePictureAfter)
{
    using C = DisplayPicker::Choice;
    // Microseconds: half a block of 512 samples at 48 kHz, a picture at 29.97 fps.
    const int64_t half = 5333, d = 33367, s = 1000000;
    struct Row { const char* what; int64_t picture, clock; C expected; };
    // A picture is shown while the clock is from half a block before it up to one picture after
    // it, with both ends included. One microsecond earlier it waits, and one microsecond later it
    // is dropped.
    const Row rows[] = {
        { "on time", s, s, C::show },
        { "just within half a block early", s, s - half, C::show },
        { "early", s, s - half - 1, C::wait },
        { "far ahead", 5 * s, s, C::wait },
        { "one picture late, still shown", s, s + d, C::show },
        { "late", s, s + d + 1, C::drop },
        { "far behind", s, 3 * s, C::drop },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        EXPECT_EQ (DisplayPicker::choose (r.picture, r.clock, half, d), r.expected);
    }
}

TEST (DisplayPicker, PausedSteppingAndFastPlay)
{
    // Only playing at one picture per step follows the clock. A step asked while paused, or any
    // fast play, takes the queue's head instead.
    struct Row { const char* what; bool playing; int framesPerStep; bool stepAsked; bool followsClock; bool takesHead; };
    const Row rows[] = {
        { "normal play", true, 1, false, true, false },
        { "paused", false, 1, false, false, false },
        { "paused, a step asked", false, 1, true, false, true },
        { "fast play", true, 4, false, false, true },
        { "fast play asked while paused", false, 4, false, false, true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        EXPECT_EQ (DisplayPicker::followsTheClock (r.playing, r.framesPerStep), r.followsClock);
        EXPECT_EQ (DisplayPicker::takesTheHead (r.stepAsked, r.framesPerStep), r.takesHead);
    }
}

TEST (Seeker, TrimsSnapToTheNearestPictureBoundary)
{
    const double d = 0.033366;
    struct Row { double in, out; };
    // The time is rounded to the nearest multiple of d: 1.0 / d is 29.97, which snaps to 30 × d =
    // 1.00098, and a half, d / 2, rounds up to d.
    for (const auto& r : { Row { 1.0, 1.00098 }, Row { 0.5, 0.50049 }, Row { 0.51, 0.50049 }, Row { 0.0, 0.0 },
                           Row { d / 2, d }, Row { 3 * d, 3 * d } })
    {
        SCOPED_TRACE (r.in);
        EXPECT_NEAR (Seeker::snapToFrame (r.in, d), r.out, 1e-9);
    }
    EXPECT_EQ (Seeker::snapToFrame (1.234, 0.0), 1.234) << "no picture time: as given";
}

TEST (Seeker, BackOffAndLandingRules)
{
    // Seeks for a picture before 2 s start 10 ms before, doubling, never before the first picture.
    const int64_t first = 100000;
    struct Start { int attempt; int64_t expected; };
    // The start is 10 ms × 2^attempt before the target. Attempt 7 backs off 1.28 s to 0.72 s, and
    // attempt 8 would go below zero, so it is held at the first picture.
    for (const auto& r : { Start { 0, 1990000 }, Start { 1, 1980000 }, Start { 4, 1840000 },
                           Start { 7, 720000 }, Start { 8, first }, Start { 15, first } })
    {
        SCOPED_TRACE (r.attempt);
        EXPECT_EQ (Seeker::backOffStart (2000000, r.attempt, first), r.expected);
    }

    // At 29.97 (33366 us) a seek to picture 30 lands on it, and a step back
    // from picture 30 takes picture 29.
    const int64_t d = 33366, picture30 = 30 * d;
    struct Land { int64_t picture; bool reaches, isBefore; };
    // A picture reaches picture 30 from half a picture before it. Only the picture one before, 29
    // × d, counts as the picture before without reaching it; 28 × d counts as neither.
    for (const auto& r : { Land { 28 * d, false, false }, Land { 29 * d, false, true },
                           Land { picture30 - d / 2, true, true }, Land { picture30, true, true } })
    {
        SCOPED_TRACE (r.picture);
        EXPECT_EQ (Seeker::reaches (r.picture, picture30, d), r.reaches);
        EXPECT_EQ (Seeker::isThePictureBefore (r.picture, picture30, d), r.isBefore);
    }
}
