/*
 * Shows five fixed rows of facts about the open media file as caption and value labels. setMedia
 * fills them from a MediaInfo, and getValueText reads them back in the same row order. setMedia
 * also turns the player's path into a File that mouseDown reveals in the file manager. The layout
 * is in fixed pixels, so rowY and the label bounds must agree with the lines drawn in paint.
 */
#include "ui/dialogs/MediaInfoComponent.h"
#include "platform/FileNames.h"

#include "core/TimeFormat.h"
#include "platform/DesktopOpen.h"
#include "platform/FileCreationTime.h"

namespace
{
    const juce::Colour captionColour (0xff8c8c8c);
    // Top edge of each row, in the order of the label arrays; five entries to match the loop
    // count.
    const int rowY[] = { 40, 88, 166, 220, 274 };

    // Whole numbers without a decimal point, as the sizes and rates are.
    juce::String number (double value)
    {
        // Whole values go through int64, so 44100.0 prints as "44100"; 1.5, infinities and
        // magnitudes of 1e15 or more keep the double form, which also keeps the cast in range.
        if (std::isfinite (value) && value == std::floor (value) && std::abs (value) < 1.0e15)
            return juce::String ((juce::int64) value);
        return juce::String (value);
    }
}

MediaInfoComponent::MediaInfoComponent()
{
    juce::Label* titles[] = { &fileNameTitle, &whereTitle, &createdTitle, &resolutionTitle, &durationTitle };
    juce::Label* values[] = { &fileNameValue, &whereValue, &createdValue, &resolutionValue, &durationValue };
    const juce::String titleTexts[] = { TRANS("File Name"), TRANS("Where"), TRANS("Created"), TRANS("Resolution"), TRANS("Duration") };

    for (int row = 0; row < 5; ++row)
    {
        auto& title = *titles[row];
        title.setText (titleTexts[row], juce::dontSendNotification);
        title.setEditable (false);
        title.setColour (juce::Label::textColourId, captionColour);
        title.setJustificationType (juce::Justification::centredRight);
        title.setBounds (35, rowY[row], 80, 16);
        addAndMakeVisible (title);

        auto& value = *values[row];
        value.setEditable (false);
        value.setColour (juce::Label::textColourId, juce::Colours::white);
        value.setJustificationType (juce::Justification::centredLeft);
        value.setBounds (147, rowY[row], 375, 16);
        addAndMakeVisible (value);
    }

    // Clicks on the file name reach mouseDown, which reveals the file.
    fileNameValue.setInterceptsMouseClicks (false, false);
}

juce::String MediaInfoComponent::resolutionText (const MediaInfo& info)
{
    // Audio reuses width and height as bit depth and sample rate.
    if (info.type == MediaType::audio)
        return number (info.width) + " bit, " + number (info.height) + " Hz";

    return number (info.width) + "x" + number (info.height);
}

void MediaInfoComponent::setMedia (const MediaInfo& info)
{
    // The player's path is the file's own bytes.
    mediaFile = info.path.startsWithChar ('/') ? FileNames::fromBytes (info.path.toStdString()) : juce::File();

    fileNameValue.setText (FileNames::displayName (mediaFile), juce::dontSendNotification);
    // A path not starting with '/' leaves mediaFile empty, so the folder row stays blank and a
    // click reveals nothing.
    whereValue.setText (mediaFile == juce::File() ? juce::String() : FileNames::displayPath (FileNames::folderOf (mediaFile)),
                        juce::dontSendNotification);
    createdValue.setText (FileCreationTime::ofFile (mediaFile).toString (true, false), juce::dontSendNotification);
    resolutionValue.setText (resolutionText (info), juce::dontSendNotification);
    durationValue.setText (formatSeconds (info.length), juce::dontSendNotification);
}

juce::String MediaInfoComponent::getValueText (int row) const
{
    const juce::Label* values[] = { &fileNameValue, &whereValue, &createdValue, &resolutionValue, &durationValue };
    return juce::isPositiveAndBelow (row, 5) ? values[row]->getText() : juce::String();
}

void MediaInfoComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff262626));
    g.setColour (captionColour);
    // A rule under the first row, and the divider between the title column (ending at x 115) and
    // the value column (starting at x 147).
    g.drawLine (45.0f, 65.0f, 556.0f, 65.0f, 1.0f);
    g.drawLine (135.0f, 31.0f, 135.0f, 297.0f, 1.0f);
}

void MediaInfoComponent::mouseDown (const juce::MouseEvent& e)
{
    if (fileNameValue.getBounds().contains (e.getPosition()) && mediaFile != juce::File())
        DesktopOpen::revealFile (mediaFile);
}
