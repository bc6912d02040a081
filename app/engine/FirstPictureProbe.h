#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>

/*  Opens a video clip as the video player would (the same file, container,
    stream and size bounds of MediaLimits) and decodes its first picture at
    the clip's size, without a player: no threads, queues, pools or sound
    path. An import reads hundreds of clips this way for their thumbnails.

    Threads: any; each call is independent. shouldStop, when given, is asked
    while FFmpeg reads and ends a stalled read.
*/
namespace FirstPictureProbe
{
    struct Result
    {
        bool opened = false;       // the player would open the clip
        std::string errorText;     // why not, in the player's words
        bool hasPicture = false;   // its first picture decoded
    };

    /** The first picture goes into picture, at the clip's size. Its pixels
        are reused when it already has that size and nobody else holds it:
        a run of clips of one size then touches no new memory. */
    Result probe (const juce::File& clip, juce::Image& picture, const std::function<bool()>& shouldStop = {});
}
