/*
 * Builds the Save panel's controls and reports the user's choices once the dialog's modal run
 * ends. Save and Cancel close the surrounding dialog through ModalPanel::finish, with 1 or 0. The
 * check boxes and the normalise box keep their state, and the launcher reads it through the
 * getters afterwards. The Sound Only pair is built for every file but is shown and listened to
 * only for a video.
 */
#include "ui/dialogs/SaveDialogComponent.h"

#include "ui/UiFonts.h"
#include "ui/dialogs/ModalPanel.h"

namespace
{
    const juce::Colour captionColour (0xff8c8c8c);

    void setUpCaption (juce::Label& label, const juce::String& text, int fontStyle)
    {
        label.setText (text, juce::dontSendNotification);
        label.setEditable (false);
        label.setColour (juce::Label::textColourId, captionColour);
        label.setFont (getUiFont (fontStyle));
        label.setJustificationType (juce::Justification::centredLeft);
    }
}

SaveDialogComponent::SaveDialogComponent (bool isVideo)
{
    setUpCaption (normalizeLabel, TRANS("Normalize:"), 2);
    addAndMakeVisible (normalizeLabel);

    const juce::String choices[] = { TRANS("Off"), TRANS("Full Scale (0 dB)"), TRANS("Broadcast (-3 dB)"),
                                     TRANS("Half Scale (-6 dB)"), TRANS("Mute") };
    // Item ids run 1 to 5 in the order of choices, because a combo box item id of 0 is not
    // allowed; getNormalizeId relies on this order.
    for (int i = 0; i < 5; ++i)
        normalizeBox.addItem (choices[i], i + 1);
    normalizeBox.setName ("Normalize Selector");
    normalizeBox.setEditableText (false);
    normalizeBox.setJustificationType (juce::Justification::centredLeft);
    // Starts on Off without notifying anyone.
    normalizeBox.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (normalizeBox);

    setUpCaption (soundOnlyLabel, TRANS("Sound Only"), 1);
    soundOnlyCheck.makeCheckBox();

    if (isVideo)
    {
        addAndMakeVisible (soundOnlyLabel);
        addAndMakeVisible (soundOnlyCheck);
        soundOnlyCheck.addListener (this);
    }

    setUpCaption (addToLibraryLabel, TRANS("Add new file to Library"), 1);
    addToLibraryCheck.makeCheckBox();
    addAndMakeVisible (addToLibraryLabel);
    addAndMakeVisible (addToLibraryCheck);
    addToLibraryCheck.addListener (this);

    saveButton.setButtonText (TRANS("Save"));
    cancelButton.setButtonText (TRANS("Cancel"));
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    saveButton.addListener (this);
    cancelButton.addListener (this);
}

SaveDialogComponent::~SaveDialogComponent()
{
    // Removing the Sound Only listener does no harm on a non-video panel, where it was never
    // added.
    soundOnlyCheck.removeListener (this);
    addToLibraryCheck.removeListener (this);
    saveButton.removeListener (this);
    cancelButton.removeListener (this);
}

bool SaveDialogComponent::isSoundOnly() const          { return soundOnlyCheck.getToggleState(); }
bool SaveDialogComponent::shouldAddToLibrary() const   { return addToLibraryCheck.getToggleState(); }
int SaveDialogComponent::getNormalizeId() const        { return normalizeBox.getSelectedId(); }

void SaveDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
}

void SaveDialogComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    normalizeLabel.setBounds (16, 12, 110, 20);
    normalizeBox.setBounds (128, 12, 170, 20);
    soundOnlyCheck.setBounds (20, 40, 18, 18);
    soundOnlyLabel.setBounds (45, 40, 220, 20);
    addToLibraryCheck.setBounds (20, 62, 18, 18);
    addToLibraryLabel.setBounds (45, 62, 220, 20);
    // The buttons keep to the bottom right: in a 400 x 120 panel, Cancel sits at x 216, y 88 and
    // Save at x 304.
    cancelButton.setBounds (w - 184, h - 32, 80, 21);
    saveButton.setBounds (w - 96, h - 32, 80, 21);
}

void SaveDialogComponent::buttonClicked (juce::Button* button)
{
    // Only Save and Cancel end the run; clicks on the check boxes just change their own state.
    if (button == &saveButton)
        ModalPanel::finish (*this, 1);
    else if (button == &cancelButton)
        ModalPanel::finish (*this, 0);
}
