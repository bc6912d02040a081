#pragma once

#include "ui/CVImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The "Save" panel: the normalisation choice, "Sound Only" (videos only) and
    "Add new file to Library". Save ends the window's modal run with 1, Cancel
    with 0; the launcher then reads the choices. Message thread.
*/
class SaveDialogComponent final : public juce::Component,
                                  public juce::Button::Listener
{
public:
    explicit SaveDialogComponent (bool isVideo);
    ~SaveDialogComponent() override;

    bool isSoundOnly() const;
    bool shouldAddToLibrary() const;
    /** The chosen normalisation, 1 (Off) to 5 (Mute); minus 1 it is the
        save's normalise mode. */
    int getNormalizeId() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    friend struct SaveDialogTestAccess;

    juce::Label normalizeLabel, soundOnlyLabel, addToLibraryLabel;
    CVImageButton soundOnlyCheck, addToLibraryCheck;
    juce::TextButton saveButton, cancelButton;
    juce::ComboBox normalizeBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveDialogComponent)
};
