#pragma once

#include <cmath>
#include <cstdint>

/*  The rules by which the player lands on pictures: trims snapped to picture
    boundaries, the back-off of a seek for a picture before a target, and when
    a decoded picture is the one asked for. Times are microseconds of decoder
    or queue time (both sides the same scale). Pure; the player's seeking
    code applies them with the decoder lock held.
*/
struct Seeker final
{
    /** Tries of the back-off search and its first distance before the target. */
    static constexpr int backOffTries = 16;
    static constexpr int64_t firstBackOffUs = 10000;

    /** The nearest picture boundary; exactly half way rounds up. */
    static double snapToFrame (double seconds, double pictureSeconds) noexcept
    {
        if (pictureSeconds <= 0.0)
            return seconds;
        const double r = std::fmod (seconds, pictureSeconds);
        return r < pictureSeconds / 2 ? seconds - r : seconds + (pictureSeconds - r);
    }

    /** Where the try-th seek (from 0) for a picture before target starts: 10 ms
        before it, doubling, never before the first picture. */
    static int64_t backOffStart (int64_t target, int attempt, int64_t firstPicture) noexcept
    {
        const int64_t back = firstBackOffUs << attempt;
        return target - back <= firstPicture ? firstPicture : target - back;
    }

    /** A seek lands on the first picture at or after half a picture before the target. */
    static bool reaches (int64_t pictureTime, int64_t target, int64_t pictureDuration) noexcept
    {
        return pictureTime >= target - pictureDuration / 2;
    }

    /** A step back takes the first picture at or after one and a half pictures
        before the current one: the picture before it. */
    static bool isThePictureBefore (int64_t pictureTime, int64_t current, int64_t pictureDuration) noexcept
    {
        return pictureTime + (3 * pictureDuration) / 2 >= current;
    }
};
