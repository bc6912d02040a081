#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>

class VideoPlayer;

/*  The one way a single picture of a video clip is decoded outside playback:
    the first picture (import and camera thumbnails) and the picture at a time
    (poster frames and snapshots), always at the clip's own picture size,
    without a player: no threads, queues, pools or sound path.

    The clip is opened exactly as the player opens it: regular files only, the
    player's demuxer list, the same stream, picture, time and sound bounds of
    MediaLimits, so it refuses what the player refuses, in the player's words.
    A picture can never come from a file the player would not play, even one
    swapped on disk after the player opened it.

    Threads: any; each call is independent. shouldStop, when given, is asked
    through FFmpeg's interrupt callback on every blocking read, so a stalled
    read ends as soon as it says stop; what was decoded until then is dropped.
*/
namespace SinglePictureDecoder
{
    using ShouldStop = std::function<bool()>;

    struct Result
    {
        bool opened = false;       // the player would open the clip
        bool stopped = false;      // shouldStop ended the work: no picture
        std::string errorText;     // why no picture, in the player's words
        bool hasPicture = false;
    };

    /** The clip's first picture goes into picture. Its pixels are reused when
        it already has the clip's size and nobody else holds it: a run of clips
        of one size then touches no new memory. */
    Result firstPicture (const juce::File& clip, juce::Image& picture, const ShouldStop& shouldStop = {});

    /** The picture shown at decoderSeconds (the last one that starts at or
        before it; the first one for a time before it) into picture, as above. */
    Result pictureAt (const juce::File& clip, double decoderSeconds, juce::Image& picture,
                      const ShouldStop& shouldStop = {});

    /** Where the picture the player shows now comes from: its clip and the
        decoder time of its position. False and the reason when no video is
        open. The player is left alone. */
    struct Source
    {
        juce::File clip;
        double decoderSeconds = 0.0;
    };
    bool shownPictureSource (VideoPlayer& player, Source& source, juce::String* errorText = nullptr);

    /** The picture the player shows now (at its position), at the clip's own
        size whatever size its view asked for; a null image and the reason when
        nothing is open or there is no picture. The player is left alone. */
    juce::Image currentPicture (VideoPlayer& player, juce::String* errorText = nullptr);
}
