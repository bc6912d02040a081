#pragma once

#include "ui/CVImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The question before library items are removed, with the choice to move
    their media files to the Trash. Yes ends the window's modal run with 1,
    Cancel with 0. Message thread.
*/
class DeleteDialogComponent final : public juce::Component,
                                    public juce::Button::Listener
{
public:
    explicit DeleteDialogComponent (bool several);
    ~DeleteDialogComponent() override;

    bool shouldMoveToRecycleBin() const;

    juce::String getQuestionText() const     { return questionLabel.getText(); }
    juce::String getRecycleText() const      { return recycleLabel.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    friend struct DeleteDialogTestAccess;

    juce::Label questionLabel, recycleLabel;
    CVImageButton recycleCheck;
    juce::TextButton yesButton, cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteDialogComponent)
};
