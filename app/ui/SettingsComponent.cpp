/*
 * Builds a settings page with a default-folder row, three on/off options and an English/Japanese
 * choice, each read from and written to the user settings that appSettings holds. Option boxes and
 * language buttons store their value as soon as they are clicked. A folder picked through
 * Change... is only shown in the read-only editor; it is stored, and the listener told, when the
 * component is destroyed. Every read falls back to its default, and every write is dropped, when
 * there are no user settings. Prompts come from the caller or, if it passes none, from
 * getDefaultSettingsPrompts.
 */
#include "ui/SettingsComponent.h"

#include "core/InstallPaths.h"
#include "core/Settings.h"
#include "ui/UiFonts.h"

using namespace juce;

namespace
{
    const Colour captionColour (0xff8c8c8c);
    // Radio group id shared by the two language buttons, so turning one on turns the other off.
    const int languageGroup = 1234;

    // Callers treat null as no settings: reads return their fallback and writes are dropped.
    PropertiesFile* userSettings()
    {
        return appSettings != nullptr ? appSettings->getUserSettings() : nullptr;
    }

    String readSetting (const char* key, const String& fallback)
    {
        if (auto* settings = userSettings())
            return settings->getValue (key, fallback);
        return fallback;
    }

    void storeSetting (const char* key, const var& value)
    {
        if (auto* settings = userSettings())
            settings->setValue (key, value);
    }
}

SettingsComponent::SettingsComponent (SettingsListener* listenerToTell, SettingsPrompts* promptsToUse)
    : listener (listenerToTell),
      prompts (promptsToUse != nullptr ? *promptsToUse : getDefaultSettingsPrompts())
{
    const auto optionFont = getUiFont (1);

    setUpTitle (folderTitle, TRANS ("DEFAULT FOLDER LOCATION"));

    setUpLanguageButton (englishButton, "English");
    setUpLanguageButton (japaneseButton, TRANS ("Japanese"));
    // Any stored value other than "ja", or none at all, selects English; dontSendNotification
    // keeps this from reaching buttonClicked, so nothing is stored again and no restart notice
    // appears.
    const bool japanese = readSetting (SettingsKeys::language, "en") == "ja";
    (japanese ? japaneseButton : englishButton).setToggleState (true, dontSendNotification);

    addAndMakeVisible (changeButton);
    changeButton.setButtonText (TRANS ("Change..."));
    changeButton.addListener (this);

    addAndMakeVisible (folderEditor);
    // The editor is read-only, so its text changes only through Change...; passing false here
    // sends no change message for the initial text.
    folderEditor.setText (readSetting (SettingsKeys::libraryPath, {}), false);
    folderEditor.setReadOnly (true);
    folderEditor.addListener (this);

    setUpTitle (optionsTitle, TRANS ("OPTIONS"));

    setUpOption (autoLaunchBox, autoLaunchLabel, SettingsKeys::autoLaunch,
                 TRANS ("Automatically launch Corvela when camera is connected"), optionFont);
    setUpOption (notifyAppBox, notifyAppLabel, SettingsKeys::notifyNewApp,
                 TRANS ("Notify me when a new version of Corvela is available"), optionFont);
    setUpOption (notifyFirmwareBox, notifyFirmwareLabel, SettingsKeys::notifyNewFirmware,
                 TRANS ("Notify me when a new version of firmware is available"), optionFont);
}

SettingsComponent::~SettingsComponent()
{
    // This is the only place the folder is stored, so the listener hears of a new folder at most
    // once, as the page closes.
    applyLibraryPath();
}

void SettingsComponent::setUpTitle (Label& title, const String& text)
{
    addAndMakeVisible (title);
    title.setText (text, dontSendNotification);
    title.setFont (getUiFont (2));
    title.setJustificationType (Justification::centredLeft);
    title.setEditable (false);
    title.setColour (Label::textColourId, captionColour);
}

void SettingsComponent::setUpLanguageButton (ToggleButton& button, const String& text)
{
    addAndMakeVisible (button);
    button.setRadioGroupId (languageGroup);
    button.setButtonText (text);
    button.addListener (this);
    button.setColour (ToggleButton::textColourId, captionColour);
    button.setColour (ToggleButton::tickColourId, Colour (0xbbd75c3d));
}

void SettingsComponent::setUpOption (CVImageButton& box, Label& label, const char* key, const String& text,
                                     const Font& font)
{
    box.makeCheckBox();
    box.addListener (this);
    // A missing settings object, or a key not stored yet, leaves the box on.
    bool on = true;
    if (auto* settings = userSettings())
        on = settings->getBoolValue (key, true);
    box.setToggleState (on, dontSendNotification);
    addAndMakeVisible (box);

    addAndMakeVisible (label);
    label.setText (text, dontSendNotification);
    label.setFont (font);
    label.setJustificationType (Justification::centredLeft);
    label.setEditable (false);
    label.setColour (Label::textColourId, captionColour);
}

//==============================================================================
void SettingsComponent::buttonClicked (Button* button)
{
    // A language button acts only when it ends up on, so a click that leaves it off stores
    // nothing.
    if (button == &autoLaunchBox)
        storeSetting (SettingsKeys::autoLaunch, button->getToggleState());
    else if (button == &notifyAppBox)
        storeSetting (SettingsKeys::notifyNewApp, button->getToggleState());
    else if (button == &notifyFirmwareBox)
        storeSetting (SettingsKeys::notifyNewFirmware, button->getToggleState());
    else if (button == &changeButton)
        chooseLibraryFolder();
    else if (button == &englishButton && englishButton.getToggleState())
        chooseLanguage ("en");
    else if (button == &japaneseButton && japaneseButton.getToggleState())
        chooseLanguage ("ja");
}

void SettingsComponent::chooseLibraryFolder()
{
    // The warning is shown each time, before the chooser opens.
    prompts.showInfo (TRANS ("Default path"),
                      TRANS ("If you change the Default Folder Location, the files currently in Corvela's Library "
                             "will no longer be visible until you add them again."));

    const auto folder = prompts.chooseFolder (TRANS ("Select a folder"));
    // An empty File means the chooser was cancelled, and the editor keeps its text; otherwise the
    // text is replaced but not stored until applyLibraryPath runs.
    if (folder != File())
        folderEditor.setText (folder.getFullPathName(), true);
}

void SettingsComponent::chooseLanguage (const String& language)
{
    storeSetting (SettingsKeys::language, language);

    if (language == "ja")
    {
        // A missing or unreadable translation file leaves the mappings as they
        // are; the setting still takes effect at the next start.
        const String path (getTranslationFilePath());
        if (path.isNotEmpty() && File::isAbsolutePath (path) && File (path).existsAsFile())
            LocalisedStrings::setCurrentMappings (new LocalisedStrings (File (path), false));
    }
    else
    {
        // With no mappings, TRANS returns its text unchanged, so English applies at once.
        LocalisedStrings::setCurrentMappings (nullptr);
    }

    showLanguageRestartNotice (prompts);
}

void SettingsComponent::applyLibraryPath()
{
    const auto current = readSetting (SettingsKeys::libraryPath, {});
    const auto text = folderEditor.getText();

    // Empty or relative text is never stored, and an unchanged path neither stores anything nor
    // tells the listener.
    if (text.isEmpty() || ! File::isAbsolutePath (text) || text == current)
        return;

    // Stored paths carry a trailing separator: if the stored path is "/data/lib/" and the editor
    // shows "/data/lib", the check above lets it through, but the two are equal here, so nothing
    // happens.
    const auto newPath = File::addTrailingSeparator (text);
    if (newPath == current)
        return;

    storeSetting (SettingsKeys::libraryPath, newPath);
    if (listener != nullptr)
        listener->settingsChanged();
}

//==============================================================================
void SettingsComponent::paint (Graphics& g)
{
    g.fillAll (Colour (0xff1a1a1a));
}

void SettingsComponent::resized()
{
    // Fixed pixel layout: the folder title sits at top 35, the folder row at 68, the options title
    // at 130, and the option rows start at 165.
    auto area = getLocalBounds().withTrimmedLeft (54).withTrimmedTop (35);

    folderTitle.setBounds (area.removeFromTop (20).withWidth (320));
    area.removeFromTop (13);
    auto folderRow = area.removeFromTop (21).withTrimmedLeft (13);
    // The editor starts at x 67 and is 395 wide; the Change button follows at 477 and is 92 wide.
    folderEditor.setBounds (folderRow.removeFromLeft (395));
    folderRow.removeFromLeft (15);
    changeButton.setBounds (folderRow.removeFromLeft (92));

    area.removeFromTop (41);
    optionsTitle.setBounds (area.removeFromTop (20).withWidth (200));
    area.removeFromTop (15);

    // Each option row: its box, and its text a pixel higher and taller than
    // the box so that the two read as centred on one line.
    auto options = area.withTrimmedLeft (14);
    CVImageButton* boxes[] = { &autoLaunchBox, &notifyAppBox, &notifyFirmwareBox };
    Label* labels[] = { &autoLaunchLabel, &notifyAppLabel, &notifyFirmwareLabel };
    for (int i = 0; i < 3; ++i)
    {
        const auto row = options.removeFromTop (34);
        boxes[i]->setBounds (row.withSize (18, 18));
        labels[i]->setBounds (row.withTrimmedLeft (20).translated (0, -1).withSize (320, 20));
    }

    // It sits below the three 34-pixel option rows, one pixel up like their labels: its top is 165
    // + 3 × 34 − 1 = 266.
    auto languageRow = options.translated (0, -1).withHeight (18);
    englishButton.setBounds (languageRow.removeFromLeft (100));
    languageRow.removeFromLeft (10);
    japaneseButton.setBounds (languageRow.removeFromLeft (100));
}
