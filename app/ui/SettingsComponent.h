#pragma once

#include "ui/CVImageButton.h"
#include "ui/SettingsListener.h"
#include "ui/SettingsPrompts.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The preferences page: library folder, language and the three launch and
    notification options. Options and language are stored when clicked; a new
    library folder is stored when the page is destroyed (its dialog closed),
    and the listener is told then. Message thread.
*/
class SettingsComponent final : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener
{
public:
    /** listener may be null; prompts null means the program's own boxes. */
    explicit SettingsComponent (SettingsListener* listener, SettingsPrompts* prompts = nullptr);
    ~SettingsComponent() override;

    void buttonClicked (juce::Button*) override;

    /** Stores the folder shown in the page as libraryPath (with a trailing
        separator) when it is an absolute path that differs from the stored
        one, and tells the listener. */
    void applyLibraryPath();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend struct SettingsComponentTestAccess;

    void setUpOption (CVImageButton& box, juce::Label& label, const char* key, const juce::String& text,
                      const juce::Font& font);
    void setUpTitle (juce::Label& title, const juce::String& text);
    void setUpLanguageButton (juce::ToggleButton& button, const juce::String& text);
    void chooseLibraryFolder();
    void chooseLanguage (const juce::String& language);

    SettingsListener* listener;
    SettingsPrompts& prompts;

    CVImageButton autoLaunchBox, notifyAppBox, notifyFirmwareBox;
    juce::Label folderTitle, optionsTitle, autoLaunchLabel, notifyAppLabel, notifyFirmwareLabel;
    juce::TextButton changeButton;
    juce::TextEditor folderEditor;
    juce::ToggleButton englishButton, japaneseButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
