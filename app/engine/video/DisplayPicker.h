#pragma once

#include <cstdint>

/*  Which picture the display shows, given the picture at the head of the queue
    and the sound clock. Pure: the player's display calls it for each head
    picture while it holds the display side of the queue.
    During normal play a picture is shown from half a device block before its
    time until one picture's time after it; earlier it waits, later it is
    dropped. Paused, stepping or in fast play the clock is not consulted.
*/
struct DisplayPicker final
{
    enum class Choice { wait, drop, show };

    /** Normal play: the head picture's time against the sound clock (media
        times and durations in microseconds). */
    static Choice choose (int64_t pictureTime, int64_t clock, int64_t halfBlock, int64_t pictureDuration) noexcept
    {
        if (pictureTime > clock + halfBlock)
            return Choice::wait;
        if (clock > pictureTime + pictureDuration)
            return Choice::drop;
        return Choice::show;
    }

    /** Not following the clock: a step asked for, or fast play, moves on to the
        head picture; otherwise the paused view shows the head without taking it. */
    static bool takesTheHead (bool stepRequested, int framesPerStep) noexcept
    {
        return stepRequested || framesPerStep != 1;
    }

    /** The display follows the clock only in normal play. */
    static bool followsTheClock (bool playing, int framesPerStep) noexcept
    {
        return playing && framesPerStep == 1;
    }
};
