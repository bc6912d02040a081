#pragma once

#include <juce_graphics/juce_graphics.h>

class VideoPlayer;

/*  The picture of a clip at a time, decoded afresh at the clip's own picture
    size (the player hands out pictures scaled to its view). Opens its own
    demultiplexer and decoder, so it never disturbs the player. Any thread.
*/
namespace NativeFrame
{
    /** The picture shown at decoderSeconds (the last one that starts at or
        before it) at the stream's coded size; a null image and a reason when
        the file cannot be read or has no picture. */
    juce::Image decodeAt (const juce::File& clip, double decoderSeconds, juce::String* errorText = nullptr);

    /** The picture the player shows now (its position, in the decoder's time),
        at the clip's own size; null when nothing is open or no picture. */
    juce::Image currentPicture (VideoPlayer& player, juce::String* errorText = nullptr);
}
