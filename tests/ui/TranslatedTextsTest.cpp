#include "ui/SettingsComponent.h"
#include "UiTestSupport.h"
#include "support/ShownTexts.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace testing_support;

// In Japanese the program's windows, and the framework's windows and menus it
// shows (the file choosers, a text field's menu), show no English words.

TEST (TranslatedTexts, preferencesPageShowsEveryWordInJapanese)
{
    ui_testing::ScopedSettings settings;
    const auto left = textsLeftInEnglish ([] { return shownTexts (*std::make_unique<SettingsComponent> (nullptr)); },
                                          { "English" });   // the one language named in its own words
    EXPECT_TRUE (left.isEmpty()) << "shown in English: " << left.joinIntoString (", ");
}

namespace
{
    /** The framework's file chooser window as the program shows it, over an
        empty folder, inside a holder rather than on the desktop. */
    struct ChooserWindow final : Component
    {
        ChooserWindow (int flags, const File& folder)
            : browser (flags, folder, nullptr, nullptr),
              box (std::make_unique<FileChooserDialogBox> ("Title", String(), browser, true, Colours::black, this))
        {
        }

        FileBrowserComponent browser;
        std::unique_ptr<FileChooserDialogBox> box;   // goes before the browser it shows
    };
}

TEST (TranslatedTexts, fileChoosersShowEveryWordInJapanese)
{
    TempFolder folder;
    const std::pair<const char*, int> choosers[] = {
        { "save a file",     FileBrowserComponent::saveMode | FileBrowserComponent::canSelectFiles
                                 | FileBrowserComponent::warnAboutOverwriting },
        { "open a file",     FileBrowserComponent::openMode | FileBrowserComponent::canSelectFiles },
        { "choose a folder", FileBrowserComponent::openMode | FileBrowserComponent::canSelectDirectories },
    };
    for (const auto& [name, flags] : choosers)
    {
        const int chooserFlags = flags;
        const auto left = textsLeftInEnglish ([&] { return shownTexts (*std::make_unique<ChooserWindow> (chooserFlags, folder.get())); });
        EXPECT_TRUE (left.isEmpty()) << name << " shows in English: " << left.joinIntoString (", ");
    }
}

TEST (TranslatedTexts, textFieldMenuShowsEveryWordInJapanese)
{
    const auto left = textsLeftInEnglish ([]
    {
        TextEditor field;
        PopupMenu menu;
        field.addPopupMenuItems (menu, nullptr);
        return itemTexts (menu);
    });
    EXPECT_TRUE (left.isEmpty()) << "shown in English: " << left.joinIntoString (", ");
}

// The questions the framework's file chooser asks itself: before a save over
// an existing file, and when making a new folder.
TEST (TranslatedTexts, fileChooserQuestionsHaveJapaneseEntriesThatKeepTheFileName)
{
    const LocalisedStrings japanese (File (String (CORVELA_SOURCE_DIR) + "/app/resources/Localize/strings.trans"), false);
    const char* const questionTexts[] = {
        "File already exists", "There's already a file called: FLNM", "Are you sure you want to overwrite it?",
        "Overwrite", "Please enter the name for the folder", "Create Folder", "Couldn't create the folder!",
    };
    for (const String english : questionTexts)
    {
        const auto translated = japanese.translate (english);
        EXPECT_NE (translated, english) << english << " has no Japanese entry";
        EXPECT_EQ (translated.contains ("FLNM"), english.contains ("FLNM")) << english << ": the file name's place";
    }
}
