/*
 * Shows the question before removing library items, with a Trash check box and Yes and Cancel
 * buttons. Yes or Cancel ends the panel's modal run through ModalPanel::finish, after which the
 * caller reads the check through shouldMoveToRecycleBin.
 */
#include "ui/dialogs/DeleteDialogComponent.h"

#include "ui/UiFonts.h"
#include "ui/dialogs/ModalPanel.h"

namespace
{
    // Shared styling for both captions: text that cannot be edited, centred vertically on the
    // left, in UI font 1.
    void setUpCaption (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setEditable (false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xff8c8c8c));
        label.setFont (getUiFont (1));
        label.setJustificationType (juce::Justification::centredLeft);
    }
}

DeleteDialogComponent::DeleteDialogComponent (bool several)
{
    // several chooses the plural wording for both captions.
    setUpCaption (questionLabel, several ? TRANS("Are you sure you want to remove these files from the Library?")
                                         : TRANS("Are you sure you want to remove this file from the Library?"));
    addAndMakeVisible (questionLabel);

    setUpCaption (recycleLabel, several ? TRANS("Move original files to the Recycle Bin")
                                        : TRANS("Move original file to the Recycle Bin"));
    addAndMakeVisible (recycleLabel);

    recycleCheck.makeCheckBox();
    recycleCheck.addListener (this);
    addAndMakeVisible (recycleCheck);

    yesButton.setButtonText (TRANS("Yes"));
    cancelButton.setButtonText (TRANS("Cancel"));
    addAndMakeVisible (yesButton);
    addAndMakeVisible (cancelButton);
    yesButton.addListener (this);
    cancelButton.addListener (this);
}

// Detaches this from the three buttons before its members are torn down.
DeleteDialogComponent::~DeleteDialogComponent()
{
    recycleCheck.removeListener (this);
    yesButton.removeListener (this);
    cancelButton.removeListener (this);
}

// Reads the toggle directly, so the answer can still be read after the modal run has ended, for as
// long as the component lives.
bool DeleteDialogComponent::shouldMoveToRecycleBin() const    { return recycleCheck.getToggleState(); }

void DeleteDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
}

void DeleteDialogComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    questionLabel.setBounds (16, 16, w - 20, 20);
    recycleCheck.setBounds (24, 48, 18, 18);
    recycleLabel.setBounds (48, 48, 220, 20);
    // The buttons are anchored to the bottom right, each 64 wide with an 8 pixel gap: for 400 by
    // 120, Yes spans x 248 to 312 and Cancel 320 to 384, both at y 88.
    yesButton.setBounds (w - 152, h - 32, 64, 21);
    cancelButton.setBounds (w - 80, h - 32, 64, 21);
}

void DeleteDialogComponent::buttonClicked (juce::Button* button)
{
    // A click on the check box also arrives here and matches neither branch, so it ends nothing.
    if (button == &yesButton)
        ModalPanel::finish (*this, 1);
    else if (button == &cancelButton)
        ModalPanel::finish (*this, 0);
}
