#include "ui/SettingsComponent.h"
#include "ui/chooser/ChooserWindow.h"
#include "UiTestSupport.h"
#include "support/ShownTexts.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace testing_support;

// In Japanese the program's windows (the file choosers among them), and the
// framework's windows and menus it shows (a text field's menu), show no
// English words.

TEST (TranslatedTexts, preferencesPageShowsEveryWordInJapanese)
{
    ui_testing::ScopedSettings settings;
    const auto left = textsLeftInEnglish ([] { return shownTexts (*std::make_unique<SettingsComponent> (nullptr)); },
                                          { "English" });   // the one language named in its own words
    EXPECT_TRUE (left.isEmpty()) << "shown in English: " << left.joinIntoString (", ");
}

TEST (TranslatedTexts, fileChoosersShowEveryWordInJapanese)
{
    TempFolder folder;
    const std::pair<const char*, FolderBrowser::Options> choosers[] = {
        { "save a file",     FolderBrowser::Options::toSaveFile ("*.mov") },
        { "open a file",     FolderBrowser::Options::toOpenFile ("*.mov") },
        { "open files",      FolderBrowser::Options::toOpenFiles ("*.mov") },
        { "choose a folder", FolderBrowser::Options::toChooseFolder() },
    };
    for (const auto& [name, options] : choosers)
    {
        const auto left = textsLeftInEnglish ([&] { return shownTexts (*std::make_unique<ChooserWindow> ("Title", options, folder.get())); });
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

// The questions the file chooser asks: before a save over an existing file,
// and when making a new folder.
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
