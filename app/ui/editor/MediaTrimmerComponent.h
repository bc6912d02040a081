#pragma once

#include "engine/IMediaPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The trim range: a two-value slider whose values are fractions of the clip's
    length (lower = trim start, upper = trim end), drawn as a frame with a
    handle at each end over the track, the parts outside the range darkened.
    Its bubble shows the time under a thumb. Message thread.
*/
class MediaTrimmerComponent final : public juce::Slider
{
public:
    MediaTrimmerComponent();

    void setPlayer (IMediaPlayer* newPlayer)   { player = newPlayer; }

    juce::String getTextFromValue (double value) override;
    void paint (juce::Graphics&) override;

    /** The thumb (1 lower, 2 upper) that moved the values: the one being
        dragged, or for a change delivered after the release, the one that was
        dragged last; 0 before any drag. Value changes of a drag arrive
        asynchronously, so the last one may come after the button went up. */
    int getThumbOfLastChange() const;

private:
    void startedDragging() override;

    IMediaPlayer* player = nullptr;
    int lastDraggedThumb = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaTrimmerComponent)
};
