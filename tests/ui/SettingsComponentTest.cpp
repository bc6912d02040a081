/*
 * Tests the settings page through its private widgets, which the access struct reaches, with fake
 * prompts and a counting listener in place of the dialogs and the page's owner. Each test opens a
 * temporary settings store first and builds the page from it. It then drives the page with clicks,
 * pumped through the message loop, and reads back the stored values, the recorded prompts and the
 * listener count. Check boxes store their option at once, while the library folder is stored when
 * the page is destroyed or applyLibraryPath is called, not when the folder changes. The language
 * tests also set an environment variable to a key file that names an install folder holding the
 * translations.
 */
#include "ui/SettingsComponent.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace ui_testing;
using namespace testing_support;

// Reaches the page's children.
struct SettingsComponentTestAccess
{
    // Keeps a reference, so the page must outlive this object.
    explicit SettingsComponentTestAccess (SettingsComponent& p) : page (p) {}

    CVImageButton& box (int i)
    {
        // Index 0 is auto launch, 1 app notifications and 2 firmware notifications, the same order
        // as the keys in the check box test; only 0 to 2 are valid.
        CVImageButton* boxes[] = { &page.autoLaunchBox, &page.notifyAppBox, &page.notifyFirmwareBox };
        return *boxes[i];
    }
    Button& english()           { return page.englishButton; }
    Button& japanese()          { return page.japaneseButton; }
    Button& change()            { return page.changeButton; }
    TextEditor& folder()        { return page.folderEditor; }

    SettingsComponent& page;
};

namespace
{
    // Records showInfo in infos and showInfoAsync in notices, each as title and text joined by
    // "|", so one comparison checks both; chooseFolder counts its calls and returns answer, a
    // default File unless a test sets it.
    struct FakePrompts final : SettingsPrompts
    {
        void showInfo (const String& title, const String& text) override       { infos.add (title + "|" + text); }
        void showInfoAsync (const String& title, const String& text) override  { notices.add (title + "|" + text); }
        File chooseFolder (const String&) override                               { ++chooserCalls; return answer; }

        StringArray infos, notices;
        File answer;
        int chooserCalls = 0;
    };

    // Counts settingsChanged calls so a test can tell whether, and how often, the page reported a
    // change to its owner.
    struct CountingListener final : SettingsListener
    {
        void settingsChanged() override   { ++calls; }
        int calls = 0;
    };

    // triggerClick posts the click as a message, so the message loop must run before the click's
    // effects can be checked.
    void click (Button& button)
    {
        button.triggerClick();
        pumpMessages();
    }

    /** An install folder with a translation file, named by the machine key. */
    struct InstallFolder
    {
        // Writes a translation file with two Japanese entries only when asked, then a key file
        // whose InstallPath line names the install folder; the key member sets
        // CORVELA_REGISTRY_FILE to that key file.
        explicit InstallFolder (bool withTranslations)
        {
            if (withTranslations)
            {
                auto file = folder.child ("Localize/strings.trans");
                file.getParentDirectory().createDirectory();
                file.replaceWithText ("language: Japanese\ncountries: ja jp\n\n"
                                      "\"Language\" = \"LANG-JA\"\n"
                                      "\"Changing language requires application restart to take affect\" = \"RESTART-JA\"\n");
            }
            keyFile.replaceWithText ("InstallPath=" + folder.get().getFullPathName() + "\n");
            keyFile.setReadOnly (false);
            ::chmod (keyFile.getFullPathName().toRawUTF8(), 0600);
        }
        // Clears any translations a Japanese click installed, so later tests start in English.
        ~InstallFolder()
        {
            LocalisedStrings::setCurrentMappings (nullptr);
        }

        // Member order matters: keyFile is initialised from keyFolder and key from keyFile, so
        // each must stay declared after what it uses.
        TempFolder folder;
        TempFolder keyFolder;
        File keyFile { keyFolder.child ("corvela.conf") };
        ScopedEnvironment key { "CORVELA_REGISTRY_FILE", keyFile.getFullPathName().toStdString() };
    };
}

TEST (SettingsComponent, languageButtonFollowsTheSetting)
{
    // Only the exact lowercase "ja" selects Japanese; upper case, empty, absent (nullptr, so
    // nothing is written) and "en" all leave English selected.
    const std::pair<const char*, bool> cases[] = { { "ja", true }, { "JA", false }, { "", false }, { nullptr, false }, { "en", false } };
    for (const auto& [language, japanese] : cases)
    {
        ScopedSettings settings;
        if (language != nullptr)
            settings.values().setValue (SettingsKeys::language, language);
        SettingsComponent page (nullptr);
        SettingsComponentTestAccess access (page);
        // Names the case in failure messages without streaming a null pointer.
        const char* what = language == nullptr ? "(absent)" : language;
        EXPECT_EQ (access.japanese().getToggleState(), japanese) << what;
        EXPECT_EQ (access.english().getToggleState(), ! japanese) << what;
    }
}

TEST (SettingsComponent, checkBoxesShowAndStoreTheirOptionsAtOnce)
{
    // In the same order as box(i), so keys[i] is the option of box i.
    const char* keys[] = { SettingsKeys::autoLaunch, SettingsKeys::notifyNewApp, SettingsKeys::notifyNewFirmware };
    ScopedSettings settings;
    // Only notifyNewApp is written, as false; the other two keys are absent and must show ticked,
    // so the boxes start on, off, on.
    settings.values().setValue (SettingsKeys::notifyNewApp, false);

    FakePrompts prompts;
    SettingsComponent page (nullptr, &prompts);
    SettingsComponentTestAccess access (page);
    EXPECT_TRUE (access.box (0).getToggleState());     // absent: on
    EXPECT_FALSE (access.box (1).getToggleState());
    EXPECT_TRUE (access.box (2).getToggleState());

    for (int i = 0; i < 3; ++i)
    {
        const bool before = access.box (i).getToggleState();
        click (access.box (i));
        // Each click flips the box and stores the new state at once; for box 1, which starts off,
        // the first click stores "1" and the second "0".
        EXPECT_EQ (settings.values().getValue (keys[i]), before ? "0" : "1") << keys[i];
        click (access.box (i));
        EXPECT_EQ (settings.values().getValue (keys[i]), before ? "1" : "0") << keys[i];
    }
    // Ticking boxes never prompts.
    EXPECT_TRUE (prompts.infos.isEmpty() && prompts.notices.isEmpty());
}

// The chosen folder shows in the editor at once but is stored only when the page goes out of
// scope, with a separator added: a chosen /tmp/abc is stored as /tmp/abc/ and the listener is told
// once.
TEST (SettingsComponent, chosenFolderIsStoredWithASeparatorWhenThePageCloses)
{
    ScopedSettings settings;
    TempFolder chosen;
    settings.values().setValue (SettingsKeys::libraryPath, "/old/library/");

    FakePrompts prompts;
    prompts.answer = chosen.get();
    CountingListener listener;
    {
        SettingsComponent page (&listener, &prompts);
        SettingsComponentTestAccess access (page);
        EXPECT_EQ (access.folder().getText(), "/old/library/");
        click (access.change());
        // Change shows one info message and opens the chooser once.
        EXPECT_EQ (prompts.infos.size(), 1);
        EXPECT_EQ (prompts.chooserCalls, 1);
        EXPECT_EQ (access.folder().getText(), chosen.get().getFullPathName());
        EXPECT_EQ (settings.values().getValue (SettingsKeys::libraryPath), "/old/library/");  // not yet
        EXPECT_EQ (listener.calls, 0);
    }
    EXPECT_EQ (settings.values().getValue (SettingsKeys::libraryPath), chosen.get().getFullPathName() + "/");
    EXPECT_EQ (listener.calls, 1);
}

// Each case must leave the stored path and the listener untouched when the page closes: the editor
// text equals the stored path with or without its trailing separator, is relative, or the chooser
// gives back a default File.
TEST (SettingsComponent, unchangedOrUnusableFolderIsNotStored)
{
    struct Case { const char* what; const char* stored; String chosen; };
    const Case cases[] = {
        { "same folder without the separator", "/media/library/", "/media/library" },
        { "same folder with the separator",    "/media/library/", "/media/library/" },
        { "relative path",                     "/media/library/", "media/other" },
        { "chooser cancelled",                 "/media/library/", {} },
    };
    for (const auto& c : cases)
    {
        ScopedSettings settings;
        settings.values().setValue (SettingsKeys::libraryPath, c.stored);
        CountingListener listener;
        {
            // A fresh prompts object per case leaves answer unset, so in the cancelled case the
            // chooser returns a default File.
            FakePrompts prompts;
            SettingsComponent page (&listener, &prompts);
            SettingsComponentTestAccess access (page);
            // The chooser hands back full paths; a relative text can only come
            // from the editor, so it is put there directly.
            if (c.chosen.isNotEmpty())
                access.folder().setText (c.chosen, true);
            else
                click (access.change());
        }
        EXPECT_EQ (settings.values().getValue (SettingsKeys::libraryPath), c.stored) << c.what;
        EXPECT_EQ (listener.calls, 0) << c.what;
    }
}

// applyLibraryPath stores the editor text with a separator added even with no listener to tell:
// "/new/place" becomes "/new/place/".
TEST (SettingsComponent, applyWithoutListenerStillStores)
{
    ScopedSettings settings;
    FakePrompts prompts;
    SettingsComponent page (nullptr, &prompts);
    SettingsComponentTestAccess (page).folder().setText ("/new/place", true);
    page.applyLibraryPath();
    EXPECT_EQ (settings.values().getValue (SettingsKeys::libraryPath), "/new/place/");
}

// The Japanese button stores "ja", installs the translations found through the key file and posts
// a notice whose title and text both come from that translation file.
TEST (SettingsComponent, japaneseInstallsTheTranslationsAndTellsOfTheRestart)
{
    ScopedSettings settings;
    InstallFolder install (true);
    FakePrompts prompts;
    SettingsComponent page (nullptr, &prompts);
    SettingsComponentTestAccess access (page);

    click (access.japanese());
    EXPECT_EQ (settings.values().getValue (SettingsKeys::language), "ja");
    ASSERT_NE (LocalisedStrings::getCurrentMappings(), nullptr);
    ASSERT_EQ (prompts.notices.size(), 1);
    EXPECT_EQ (prompts.notices[0], "LANG-JA|RESTART-JA");

    // Clicking the selected button again repeats everything.
    click (access.japanese());
    EXPECT_EQ (prompts.notices.size(), 2);

    // English stores "en", removes the mappings, posts the notice untranslated and leaves the
    // Japanese button unselected.
    click (access.english());
    EXPECT_EQ (settings.values().getValue (SettingsKeys::language), "en");
    EXPECT_EQ (LocalisedStrings::getCurrentMappings(), nullptr);
    ASSERT_EQ (prompts.notices.size(), 3);
    EXPECT_EQ (prompts.notices[2], "Language|Changing language requires application restart to take affect");
    EXPECT_FALSE (access.japanese().getToggleState());
}

// With no translation file the choice is still stored, but no mappings are installed, so the
// notice stays in English.
TEST (SettingsComponent, japaneseWithoutTranslationFileKeepsTheSettingAndEnglish)
{
    ScopedSettings settings;
    InstallFolder install (false);
    FakePrompts prompts;
    SettingsComponent page (nullptr, &prompts);

    click (SettingsComponentTestAccess (page).japanese());
    EXPECT_EQ (settings.values().getValue (SettingsKeys::language), "ja");
    EXPECT_EQ (LocalisedStrings::getCurrentMappings(), nullptr);
    ASSERT_EQ (prompts.notices.size(), 1);
    EXPECT_EQ (prompts.notices[0], "Language|Changing language requires application restart to take affect");
}

// A 4096-byte file of random bytes in place of the translations must still let the choice be
// stored and the one notice be shown.
TEST (SettingsComponent, damagedTranslationFileDoesNotBreakTheChoice)
{
    ScopedSettings settings;
    InstallFolder install (true);
    MemoryBlock junk;
    // A fixed seed gives the same junk on every run.
    Random random (7);
    for (int i = 0; i < 4096; ++i)
        junk.append (&i, 1), static_cast<char*> (junk.getData())[i] = (char) random.nextInt (256);
    install.folder.child ("Localize/strings.trans").replaceWithData (junk.getData(), junk.getSize());

    FakePrompts prompts;
    SettingsComponent page (nullptr, &prompts);
    click (SettingsComponentTestAccess (page).japanese());
    EXPECT_EQ (settings.values().getValue (SettingsKeys::language), "ja");
    EXPECT_EQ (prompts.notices.size(), 1);
}
