#pragma once

#include "engine/MediaInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The "Info" panel: file name, folder, creation date, resolution (or sample
    format) and duration of the open file. A click on the file name shows the
    file's folder in the file manager. Message thread.
*/
class MediaInfoComponent final : public juce::Component
{
public:
    MediaInfoComponent();

    /** Fills the values from the player's facts. */
    void setMedia (const MediaInfo& info);

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override;

    /** The value texts, row by row (file name, where, created, resolution,
        duration). */
    juce::String getValueText (int row) const;

    /** The Resolution row's text for the facts: "16 bit, 44100 Hz" for sound,
        "1920x1080" for pictures. */
    static juce::String resolutionText (const MediaInfo& info);

private:
    juce::Label fileNameTitle, whereTitle, createdTitle, resolutionTitle, durationTitle;
    juce::Label fileNameValue, whereValue, createdValue, resolutionValue, durationValue;
    juce::File mediaFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaInfoComponent)
};
