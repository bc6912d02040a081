/*
 * Checks the free functions of AppCommands against tables: which of the nine commands each
 * CommandState enables and ticks, their IDs, names and keys, how renaming a file or an album
 * settles clashes and failures, how the manual is opened, and which save file is proposed. Each
 * parameterised row prints only its label through PrintTo, so a failing case names itself. Every
 * file test makes its own temporary folder, so rows never share disk state. The help tests move
 * the working directory into a prepared install and put it back before checking.
 */
#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "platform/DesktopOpen.h"
#include "platform/FakeOpener.h"
#include "platform/FileNames.h"
#include "support/OddNames.h"
#include "ui/AppCommands.h"
#include "ui/CommandIDs.h"
#include "HostileInstall.h"
#include "UiTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace testing_support;

namespace
{
    // One expected outcome: the state handed to describe, the commands whose enablement differs
    // from the default, and whether the full-screen toggle shows a tick.
    struct EnablementRow
    {
        const char* label;
        CommandState state;
        std::map<int, bool> active;   // commands not listed are always enabled
        bool ticked;
    };

    // Makes gtest print a row by its label in failure output instead of dumping the struct.
    void PrintTo (const EnablementRow& row, std::ostream* os)   { *os << row.label; }

    // The values the rows give the second and third members of CommandState.
    enum { none = 0, audio = 1, video = 2 };
    enum { allMedia = 1, recent = 2, albums = 3, camera = 4 };
    using namespace CommandIDs;

    // Traced: with nothing selected every per-item command is off; a selected tile in the library
    // enables only rename; in the editor, poster frame needs video that is not from the camera,
    // snapshot needs video, and audio keeps properties and save. In each row the tick matches the
    // last CommandState member.
    const EnablementRow enablementRows[] = {
        { "library, nothing selected", { false, none, allMedia, false, false },
          { { showProperties, false }, { setPosterFrame, false }, { CommandIDs::rename, false }, { exportSnapshot, false }, { save, false } }, false },
        { "library, a tile selected", { false, none, allMedia, true, false },
          { { showProperties, false }, { setPosterFrame, false }, { CommandIDs::rename, true }, { exportSnapshot, false }, { save, false } }, false },
        { "library after a video was open", { false, video, recent, true, true },
          { { showProperties, false }, { setPosterFrame, false }, { CommandIDs::rename, true }, { exportSnapshot, false }, { save, false } }, true },
        { "editor, video", { true, video, allMedia, true, false },
          { { showProperties, true }, { setPosterFrame, true }, { CommandIDs::rename, false }, { exportSnapshot, true }, { save, true } }, false },
        { "editor, video, full screen", { true, video, albums, false, true },
          { { showProperties, true }, { setPosterFrame, true }, { CommandIDs::rename, false }, { exportSnapshot, true }, { save, true } }, true },
        { "editor, video from the camera", { true, video, camera, false, false },
          { { showProperties, true }, { setPosterFrame, false }, { CommandIDs::rename, false }, { exportSnapshot, true }, { save, true } }, false },
        { "editor, audio", { true, audio, allMedia, true, false },
          { { showProperties, true }, { setPosterFrame, false }, { CommandIDs::rename, false }, { exportSnapshot, false }, { save, true } }, false },
    };

    class CommandEnablement : public ::testing::TestWithParam<EnablementRow> {};
}

TEST_P (CommandEnablement, followsScreenMediaModeSelectionAndKiosk)
{
    const auto& row = GetParam();
    juce::Array<juce::CommandID> ids;
    AppCommands::getAll (ids);
    // The rows list only five commands and the rest must stay enabled, so the count of nine bounds
    // what the rows leave unchecked.
    ASSERT_EQ (ids.size(), 9);

    for (const auto id : ids)
    {
        juce::ApplicationCommandInfo info (id);
        // describe refuses an ID it does not know (see 0x9999 below), so every ID from getAll must
        // be accepted.
        ASSERT_TRUE (AppCommands::describe (id, info, row.state, "Corvela"));
        // Commands missing from the row default to enabled; at() runs only after count() has found
        // the key, so it cannot throw.
        const auto expected = row.active.count (id) != 0 ? row.active.at (id) : true;
        // The ID is streamed in hex so a failure shows it as CommandIDs spells it.
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) == 0, expected) << std::hex << id;
        // Only the full-screen toggle may carry a tick, and only when the row expects one.
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0, id == toggleFullscreen && row.ticked) << std::hex << id;
        EXPECT_EQ (info.categoryName, "General");
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, CommandEnablement, ::testing::ValuesIn (enablementRows));

TEST (AppCommandTable, namesKeysAndOrder)
{
    juce::Array<juce::CommandID> ids;
    AppCommands::getAll (ids);
    // getAll must return exactly these IDs in exactly this order, not merely the same set.
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 0x1100, 0x2100, 0x2101, 0x2102, 0x2103, 0x3100, 0x3101, 0x3102, 0x4100 }));

    // 0x9999 is not a command, so describe has to refuse it.
    juce::ApplicationCommandInfo help (showHelp), fullscreen (toggleFullscreen), other (0x9999);
    // An empty CommandState is enough here: only names and keys are checked, not flags.
    AppCommands::describe (showHelp, help, {}, "Corvela");
    AppCommands::describe (toggleFullscreen, fullscreen, {}, "Corvela");
    EXPECT_FALSE (AppCommands::describe (0x9999, other, {}, "Corvela"));
    // The short name is built from the application name passed in.
    EXPECT_EQ (help.shortName, "Corvela Help");
    EXPECT_EQ (help.description, "Shows help docs");
    // Asserted first so the index below cannot run out of range.
    ASSERT_EQ (fullscreen.defaultKeypresses.size(), 1);
    EXPECT_EQ (fullscreen.defaultKeypresses[0], juce::KeyPress (juce::KeyPress::F11Key));
}

//==============================================================================
namespace
{
    // One rename of clip.mov in a folder that also holds Clip.mov and other.mov, with the outcome
    // and the names the item ends with.
    struct RenameRow
    {
        const char* label;
        const char* newName;
        AppCommands::RenameOutcome outcome;
        const char* fileAfter;     // the item's file name afterwards
        const char* nameAfter;     // the item's name afterwards
    };

    void PrintTo (const RenameRow& row, std::ostream* os)   { *os << row.label; }

    using Outcome = AppCommands::RenameOutcome;

    // Traced: "Holiday" keeps the old extension as Holiday.mov, and a typed ".wav" is dropped for
    // ".mov"; "other" would clash with other.mov, so it becomes other(2).mov; "Clip" differs only
    // in case but Clip.mov exists, so it also gets (2); "CLIP" has no exact sibling and is used as
    // written. Empty or identical names change nothing, a slash fails, and shell syntax stays
    // literal text.
    const RenameRow renameRows[] = {
        { "new name",                         "Holiday",    Outcome::renamed,   "Holiday.mov",  "Holiday.mov" },
        { "new name with another extension",  "Holiday.wav", Outcome::renamed,  "Holiday.mov",  "Holiday.mov" },
        { "empty",                            "",           Outcome::unchanged, "clip.mov",     "clip.mov" },
        { "the same name",                    "clip.mov",   Outcome::unchanged, "clip.mov",     "clip.mov" },
        { "a separator",                      "a/b",        Outcome::failed,    "clip.mov",     "clip.mov" },
        { "only a separator",                 "/",          Outcome::failed,    "clip.mov",     "clip.mov" },
        { "a sibling's name",                 "other",      Outcome::renamed,   "other(2).mov", "other(2).mov" },
        { "case only, beside a sibling",      "Clip",       Outcome::renamed,   "Clip(2).mov",  "Clip(2).mov" },
        { "case only, no sibling",            "CLIP",       Outcome::renamed,   "CLIP.mov",     "CLIP.mov" },
        { "shell text stays a name",          "$(touch pwned)", Outcome::renamed, "$(touch pwned).mov", "$(touch pwned).mov" },
    };

    class RenameTable : public ::testing::TestWithParam<RenameRow> {};
}

TEST_P (RenameTable, renamesTheMediaFileWithoutReplacingAnother)
{
    const auto& row = GetParam();
    // A fresh folder for each row, so one row's rename cannot cause another row's clash.
    TempFolder folder;
    const auto clip = folder.child ("clip.mov");
    ASSERT_TRUE (clip.replaceWithText ("mine"));
    // clip.mov and Clip.mov living side by side needs a case-sensitive file system, which these
    // rows depend on.
    ASSERT_TRUE (folder.child ("Clip.mov").replaceWithText ("sibling"));
    ASSERT_TRUE (folder.child ("other.mov").replaceWithText ("other"));

    FileAsset item (clip);
    juce::String error;
    // Outcome, file and name are checked together, so a half-done rename shows up.
    EXPECT_EQ (AppCommands::renameAsset (item, false, row.newName, error), row.outcome);
    EXPECT_EQ (item.getFile(), folder.child (row.fileAfter));
    EXPECT_EQ (item.getName(), row.nameAfter);
    // The content follows the item: the original data moved, and no sibling was overwritten.
    EXPECT_EQ (item.getFile().loadFileAsString(), "mine");
    EXPECT_EQ (folder.child ("Clip.mov").loadFileAsString(), "sibling");
    EXPECT_EQ (folder.child ("other.mov").loadFileAsString(), "other");
    // Still three files, so nothing was copied, duplicated or replaced.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 3);
    // An error text is written exactly when the outcome is failed; otherwise it stays empty.
    EXPECT_EQ (error.isNotEmpty(), row.outcome == Outcome::failed);
}

INSTANTIATE_TEST_SUITE_P (Rows, RenameTable, ::testing::ValuesIn (renameRows));

// A rename that fails leaves the file and the item as they were and says
// which file and why; one the library cannot record is undone on disk.
TEST (Rename, aFailureLeavesTheFileAsItWasAndNamesItAndTheCause)
{
    // Each row fails at a different step: the file system rejects a 300-character name, the slash
    // check rejects a path, or the record callback refuses a rename that already happened on disk.
    struct Row
    {
        const char* label;
        std::string newName;
        bool libraryRecords;
        juce::String cause;
    };
    // The record callback always writes this as its reason; the third row expects it verbatim in
    // the error.
    const juce::String libraryFull = "The library could not be saved.\nNo space left on device";
    const Row rows[] = {
        { "a name longer than a file system takes", std::string (300, 'x'), true,  TRANS ("The name is too long.") },
        { "a name holding a slash",                 "a/b",                   true,  TRANS ("A name cannot contain a slash (/).") },
        { "the library cannot record it",           "Holiday",               false, libraryFull },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        TempFolder folder;
        // The clip's name holds a non-ASCII byte, so the error must name it in its displayPath
        // form.
        const auto clip = FileNames::childOf (folder.get(), "caf\xe9.mov");
        ASSERT_TRUE (clip.replaceWithText ("mine"));
        FileAsset item (clip);
        const auto name = item.getName();

        juce::String error;
        int records = 0;
        // Passed to renameAsset to record the change: it counts each call, fills in the reason,
        // and reports success as the row says.
        const auto record = [&] (juce::String& why)
        {
            ++records;
            why = libraryFull;
            return row.libraryRecords;
        };
        EXPECT_EQ (AppCommands::renameAsset (item, false, juce::String::fromUTF8 (row.newName.c_str()), error, record),
                   AppCommands::RenameOutcome::failed);

        // Only the original entry remains, so a rename refused by the callback must have been
        // moved back under its old name.
        EXPECT_EQ (testing_support::entryNames (folder.get().getFullPathName().toStdString()), std::vector<std::string> { "caf\xe9.mov" });
        EXPECT_EQ (item.getFile(), clip);
        EXPECT_EQ (item.getName(), name);
        EXPECT_TRUE (error.contains (FileNames::displayPath (clip))) << error;
        EXPECT_TRUE (error.contains (row.cause)) << error;
        // The callback runs only once the disk rename succeeded, so the two early failures never
        // reach it.
        EXPECT_EQ (records, row.libraryRecords ? 0 : 1);
    }
}

TEST (Rename, anAlbumChangesOnlyItsName)
{
    AlbumAsset album ("Summer");
    juce::String error;
    EXPECT_EQ (AppCommands::renameAsset (album, true, "Winter", error), Outcome::renamed);
    EXPECT_EQ (album.getName(), "Winter");
    // Empty is unchanged for an album too, and the previous name is kept.
    EXPECT_EQ (AppCommands::renameAsset (album, true, "", error), Outcome::unchanged);
    EXPECT_EQ (album.getName(), "Winter");
}

//==============================================================================
TEST (HelpCommand, opensTheManualOfTheLanguageAndNoShellReadsItsPath)
{
    // A null language means the setting is absent. Absent and "en" expect the English manual,
    // while every other language, even one without a manual of its own, gets the Japanese one.
    struct Row { const char* language; bool english; };
    for (const auto& row : { Row { nullptr, true }, Row { "en", true }, Row { "ja", false }, Row { "fr", false } })
    {
        SCOPED_TRACE (row.language != nullptr ? row.language : "(absent)");
        HostileInstall install;
        ui_testing::ScopedSettings settings;
        if (row.language != nullptr)
            settings.values().setValue ("language", row.language);
        FakeOpener opener;
        const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
        // The install root becomes the working directory, so a path read by a shell would act
        // there, where the check for a created "pwned" file looks.
        install.root.get().setAsCurrentWorkingDirectory();

        const bool opened = AppCommands::openManual();
        const auto arguments = opener.waitForArguments();
        // Restored before any expectation, so a failure cannot leave the directory moved for later
        // tests.
        previousDirectory.setAsCurrentWorkingDirectory();

        EXPECT_TRUE (opened);
        // Exactly one argument, the manual's full path, reaches the opener.
        EXPECT_EQ (arguments, juce::StringArray ((row.english ? install.english : install.japanese).getFullPathName()));
        EXPECT_FALSE (install.root.child ("pwned").exists()) << "a shell ran the manual's path";
    }
}

TEST (HelpCommand, aMissingManualOpensNothing)
{
    HostileInstall install;
    ui_testing::ScopedSettings settings;
    // With the English manual gone there is nothing to open, and the Japanese one is not tried
    // instead.
    ASSERT_TRUE (install.english.deleteFile());
    FakeOpener opener;

    EXPECT_FALSE (AppCommands::openManual());
    // The sentinel proves the opener works and that openManual queued nothing: the only run
    // recorded is this one.
    ASSERT_TRUE (DesktopOpen::open ("sentinel"));
    EXPECT_EQ (opener.waitForRuns (1), juce::Array<juce::StringArray> ({ juce::StringArray ("sentinel") }));
}

//==============================================================================
TEST (SaveCommand, proposesTheClipsNameOnTheDesktopNumberedWhenTaken)
{
    TempFolder desktop;
    const juce::File open ("/media/camera/DCIM/take 1.mov");

    // The proposal keeps the clip's stem, drops its folder and places it in the given one; true
    // gives ".wav" instead of the clip's ".mov".
    EXPECT_EQ (AppCommands::proposedSaveFile (open, false, desktop.get()), desktop.child ("take 1.mov"));
    EXPECT_EQ (AppCommands::proposedSaveFile (open, true, desktop.get()), desktop.child ("take 1.wav"));
    ASSERT_TRUE (desktop.child ("take 1.wav").create());
    // Once the name is taken, "(2)" goes before the extension, the same numbering rename uses.
    EXPECT_EQ (AppCommands::proposedSaveFile (open, true, desktop.get()), desktop.child ("take 1(2).wav"));
}

TEST (SaveCommand, aClipWhoseNameIsNotUtf8IsProposedUnderItsOwnBytes)
{
    for (const auto& odd : testing_support::oddNames())
    {
        SCOPED_TRACE (odd.what);
        TempFolder desktop;
        // Compared as std::string bytes, not as juce::String, because the stems need not be valid
        // UTF-8.
        const auto folder = desktop.get().getFullPathName().toStdString() + "/";
        // The source ends in upper-case ".MOV"; the proposal lower-cases the extension but keeps
        // the stem's bytes.
        const auto open = FileNames::fromBytes ("/media/camera/DCIM/" + odd.stem + ".MOV");

        EXPECT_EQ (AppCommands::proposedSaveFile (open, false, desktop.get()).getFullPathName().toStdString(),
                   folder + odd.stem + ".mov");
        ASSERT_TRUE (FileNames::fromBytes (folder + odd.stem + ".wav").create());
        EXPECT_EQ (AppCommands::proposedSaveFile (open, true, desktop.get()).getFullPathName().toStdString(),
                   folder + odd.stem + "(2).wav");
    }
}

TEST (SaveCommand, theInUseCheckFindsTheOpenFileUnderAnySpelling)
{
    TempFolder folder;
    const auto clip = folder.child ("clip.mov");
    ASSERT_TRUE (clip.replaceWithText ("x"));
    ASSERT_TRUE (folder.child ("sub").createDirectory());
    const auto link = folder.child ("link");
    // A symbolic link to the folder itself gives a third spelling of the clip's path.
    ASSERT_TRUE (folder.get().createSymbolicLink (link, true));

    EXPECT_TRUE (AppCommands::isFileInUse (clip, clip));
    // ".." through sub leads back to the same file.
    EXPECT_TRUE (AppCommands::isFileInUse (clip, juce::File (folder.get().getFullPathName() + "/sub/../clip.mov")));
    EXPECT_TRUE (AppCommands::isFileInUse (clip, link.getChildFile ("clip.mov")));
    // Only the case differs, which is a different file here, even though it does not exist.
    EXPECT_FALSE (AppCommands::isFileInUse (clip, folder.child ("Clip.mov")));
    // Same name in a different folder.
    EXPECT_FALSE (AppCommands::isFileInUse (clip, folder.child ("sub/clip.mov")));
}
