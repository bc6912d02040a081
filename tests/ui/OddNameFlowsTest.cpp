/*
 * Drives the main content through its import, find-missing-file, save, snapshot, poster-frame,
 * library-folder and rename flows on a folder whose file names are raw bytes. A Card writes real
 * media under every name of cardNames(), and the OddNameFlows fixture points the settings, the
 * data home and the working folder at temporary places, putting the data home and working folder
 * back afterwards. Each modal window a flow opens is answered by a ModalDriver filled before the
 * flow starts, with pick selecting chooser rows by their shown text. startAgain rebuilds the
 * content so a test can check what the library kept.
 */
#include "MainContentTestSeam.h"
#include "ModalDriver.h"
#include "UiTestSupport.h"
#include "browser/BrowserTestSupport.h"

#include "engine/video/VideoPlayer.h"
#include "library/FileAsset.h"
#include "platform/FileNames.h"
#include "support/FileSizeLimit.h"
#include "support/OddNames.h"
#include "ui/CommandIDs.h"
#include "ui/SettingsPrompts.h"
#include "ui/browser/BrowserMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

using namespace juce;
using testing_support::TempFolder;
using ui_testing::ModalDriver;

/*  The main content's flows on a card whose names are not UTF-8. Every file
    chooser, run by its own flow and shown such a folder, lists the names and
    what is picked is that very file: the framework's chooser overran the heap
    reading such a folder (ASan: a write past a String in its directory walk).
    The library keeps such files across a restart, and a rename it cannot
    record is undone.
*/
namespace
{
    // The path as the std::string that the C calls below (fopen, rename, mkdir) take, and the form
    // the tests compare paths in, so two files match only when these bytes do.
    std::string bytesOf (const File& file)    { return file.getFullPathName().toStdString(); }

    /** A card in shared memory, a drive whose files an import copies into
        the library: every name of the table holding a real clip or sound. */
    struct Card
    {
        // The two media are loaded once; each name then gets its own file, the sound for a name
        // with a wav extension and the clip for every other. A failed open or short write is
        // reported with that name's description and the remaining names are still written.
        Card()
        {
            MemoryBlock clip, sound;
            EXPECT_TRUE (testing_support::mediaFile ("video_h264_aac.mov").loadFileAsData (clip));
            EXPECT_TRUE (testing_support::mediaFile ("audio_16bit.wav").loadFileAsData (sound));
            for (const auto& name : testing_support::cardNames())
            {
                const auto& bytes = FileNames::hasExtension (FileNames::fromBytes (name.name), "wav") ? sound : clip;
                // Opened through the path bytes so the name reaches the file system unchanged; the
                // unique_ptr closes the file on every path out of the loop body, a failed write
                // included.
                std::unique_ptr<FILE, int (*) (FILE*)> out (std::fopen (bytesOf (file (name.name)).c_str(), "wb"), &std::fclose);
                EXPECT_TRUE (out != nullptr && std::fwrite (bytes.getData(), 1, bytes.getSize(), out.get()) == bytes.getSize()) << name.what;
            }
        }
        // Deletes the folder with every file the constructor or a test put in it.
        ~Card()   { testing_support::removeTree (folder); }

        File file (const std::string& name) const   { return FileNames::childOf (folder, name); }

        // A folder of the test's own under /dev/shm, so the card lives in memory and each test
        // starts with an empty one.
        const File folder { testing_support::makeOwnFolderIn (File ("/dev/shm"), "corvela-card") };
    };

    // The row of the entry whose shown name matches the shown text, or -1 when the browser shows
    // no such entry.
    int rowOf (FolderBrowser& browser, const std::string& shown)
    {
        return browser.getShownNames().indexOf (FileNames::textFromBytes (shown));
    }

    /** In the chooser: picks the entries shown so, then takes them. */
    ModalDriver::Step pick (const File& folder, std::vector<std::string> shown)
    {
        // inChooser runs this only once the chooser shows the card folder and has finished reading
        // it. The first entry is selected with false and every later one with true, then the
        // selection is taken with choose.
        return ModalDriver::inChooser (folder, [shown] (ChooserWindow& window)
        {
            for (size_t i = 0; i < shown.size(); ++i)
                window.getBrowser().selectRow (rowOf (window.getBrowser(), shown[i]), i > 0);
            window.choose();
        });
    }

    struct OddNameFlows : ::testing::Test
    {
        // Runs after every member is built. The previous XDG_DATA_HOME is kept so the destructor
        // can restore it, and pointing it at dataHome makes the Trash a test inspects land under
        // dataHome/Trash/files.
        OddNameFlows()
        {
            settings.values().setValue (SettingsKeys::libraryPath, library.get().getFullPathName() + "/");
            settings.values().setValue (SettingsKeys::showWarningOnImport, String());
            if (const char* old = std::getenv ("XDG_DATA_HOME"))
                previousDataHome = old;
            ::setenv ("XDG_DATA_HOME", dataHome.get().getFullPathName().toRawUTF8(), 1);
            // The choosers open in the working folder, as the program's do
            // where it was started: they read the card at once.
            card.folder.setAsCurrentWorkingDirectory();
        }
        // Undoes the constructor: the working folder goes back first, then the content is
        // destroyed before the command manager is deleted. An empty previous value, whether the
        // variable was unset or set empty, leaves XDG_DATA_HOME unset.
        ~OddNameFlows() override
        {
            previousWorkingFolder.setAsCurrentWorkingDirectory();
            contentOwner.reset();
            deleteCommandManager();
            if (previousDataHome.isEmpty())
                ::unsetenv ("XDG_DATA_HOME");
            else
                ::setenv ("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
        }

        // Only FileAsset items count, other asset kinds are skipped; the names are the on-disk
        // bytes, sorted so that the comparison with cardNamesSorted ignores library order.
        std::vector<std::string> libraryNames()
        {
            std::vector<std::string> names;
            auto& all = seam().browser->getAllMedia();
            for (int i = 0; i < all.size(); ++i)
                if (auto* item = dynamic_cast<FileAsset*> (all.getAsset (i)))
                    names.push_back (FileNames::nameOf (item->getFile()));
            std::sort (names.begin(), names.end());
            return names;
        }

        MainContentComponent& content()       { return *contentOwner; }
        MainContentTestSeam& seam()           { return *seamOwner; }

        // The seam goes first because it is built on the content; the new content and seam then
        // stand in for the program started again, so later checks see what the library kept rather
        // than what was in memory.
        void startAgain()
        {
            seamOwner.reset();
            contentOwner.reset();
            contentOwner = std::make_unique<MainContentComponent> (MainContentComponent::AudioDevice::none);
            seamOwner = std::make_unique<MainContentTestSeam> (*contentOwner);
        }

        ui_testing::ScopedSettings settings;
        testing_support::StagedInstall install;   // the save's ffmpeg
        TempFolder library, dataHome;
        Card card;
        // Members are built before the constructor body, so this captures the working folder
        // before the body moves it to the card.
        const File previousWorkingFolder { File::getCurrentWorkingDirectory() };
        String previousDataHome;
        std::unique_ptr<MainContentComponent> contentOwner { std::make_unique<MainContentComponent> (MainContentComponent::AudioDevice::none) };
        std::unique_ptr<MainContentTestSeam> seamOwner { std::make_unique<MainContentTestSeam> (*contentOwner) };
    };

    // The card's raw names in byte order, the same std::sort ordering libraryNames uses, so the
    // two vectors compare element by element.
    std::vector<std::string> cardNamesSorted()
    {
        std::vector<std::string> names;
        for (const auto& name : testing_support::cardNames())
            names.push_back (name.name);
        std::sort (names.begin(), names.end());
        return names;
    }
}

// A single chooser step picks every card entry by its shown name; addMenuChosen returns only after
// the chooser's modal loop has ended, so the checks below see the finished import.
TEST_F (OddNameFlows, addMediaImportsEveryClipPickedUnderItsOwnBytes)
{
    std::vector<std::string> shown;
    for (const auto& name : testing_support::cardNames())
        shown.push_back (name.shown);

    String errors;
    // Created before the flow: its timer answers the chooser from inside the modal loop the next
    // line enters.
    ModalDriver driver;
    driver.then (pick (card.folder, shown));
    content().addMenuChosen (MainContentComponent::addMediaItem);

    EXPECT_TRUE (driver.finished());
    EXPECT_EQ (seam().importErrorText, "");
    EXPECT_EQ (libraryNames(), cardNamesSorted());
}

// A card's clips imported, the program quit and started again: every item is
// found, opens and goes to the Trash under its own name.
TEST_F (OddNameFlows, aCardImportedIsFoundOpenedAndTrashedAfterARestart)
{
    StringArray paths;
    for (const auto& name : testing_support::cardNames())
        paths.add (card.file (name.name).getFullPathName());
    // Imports by path, without a chooser, so this test only exercises what happens after a
    // restart.
    content().importFiles (paths);
    ASSERT_EQ (seam().importErrorText, "");

    // Everything below runs on the rebuilt content, as after quitting and starting again.
    startAgain();

    ASSERT_EQ (libraryNames(), cardNamesSorted());
    auto& all = seam().browser->getAllMedia();
    std::vector<int> ids;
    for (int i = 0; i < all.size(); ++i)
    {
        auto* item = dynamic_cast<FileAsset*> (all.getAsset (i));
        ASSERT_NE (item, nullptr);
        SCOPED_TRACE (item->getName());
        EXPECT_TRUE (item->getFile().existsAsFile());
        // Each item must open in the editor; goBack returns to the library before the next one is
        // tried.
        content().assetDoubleClicked (item->getAssetId());
        EXPECT_TRUE (content().isEditorShown()) << "the item did not open";
        content().goBack();
        ids.push_back (item->getAssetId());
    }

    // Afterwards the library must be empty and the Trash under dataHome must hold exactly the
    // card's names, byte for byte.
    content().removeFromLibrary (ids, true);
    EXPECT_EQ (all.size(), 0);
    EXPECT_EQ (testing_support::entryNames (dataHome.get().getFullPathName().toStdString() + "/Trash/files"), cardNamesSorted());
}

TEST_F (OddNameFlows, findMissingFilePointsTheItemAtThePickedFile)
{
    const auto sound = testing_support::cardNames()[5];   // son\xe9.WAV
    // The item names a file that does not exist in the library folder, so opening it first asks
    // the File not found question and then runs the chooser.
    auto* item = new FileAsset (FileNames::childOf (library.get(), "moved away.wav"));
    seam().browser->getAllMedia().add (item);

    ModalDriver driver;
    // The steps run in order: the question is ended with 1, then the chooser picks the sound by
    // its shown name.
    driver.then (ModalDriver::answer (TRANS ("File not found"), 1))
          .then (pick (card.folder, { sound.shown }));
    content().assetDoubleClicked (item->getAssetId());

    EXPECT_TRUE (driver.finished());
    EXPECT_EQ (bytesOf (item->getFile()), bytesOf (card.file (sound.name)));
    EXPECT_TRUE (content().isEditorShown());

    // After the restart the library holds only this item, so asset 0 is the one whose file was
    // found.
    startAgain();
    auto* found = dynamic_cast<FileAsset*> (seam().browser->getAllMedia().getAsset (0));
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (bytesOf (found->getFile()), bytesOf (card.file (sound.name))) << "the library did not keep the file found";
}

// The save proposes the open clip's name with its extension and saves under
// those bytes; the saved clip decodes.
TEST_F (OddNameFlows, saveProposesTheClipsOwnNameAndSavesUnderIt)
{
    // The clip on the card has an upper-case extension; the file expected on the desktop below has
    // a lower-case one.
    const auto clip = card.file ("caf\xe9.MOV");
    ASSERT_EQ (std::rename (bytesOf (card.file (testing_support::cardNames()[0].name)).c_str(), bytesOf (clip).c_str()), 0);
    const auto desktop = File::getSpecialLocation (File::userDesktopDirectory);
    // createDirectory also succeeds when the desktop already exists.
    ASSERT_TRUE (desktop.createDirectory());
    const auto expected = FileNames::childOf (desktop, "caf\xe9.mov");
    // The chooser opens on the desktop, which holds such names too.
    for (const auto& name : testing_support::cardNames())
        if (name.name != "caf\xe9.mov")
            ASSERT_TRUE (testing_support::createFile (bytesOf (FileNames::childOf (desktop, name.name))));

    content().openInEditor (clip);
    ASSERT_TRUE (content().isEditorShown());

    String proposedName, error;
    ModalDriver driver;
    // Ends the dialog titled Save with 1, which lets the chooser that follows open.
    driver.then ([] (Component& modal)
    {
        auto* dialog = dynamic_cast<DialogWindow*> (&modal);
        if (dialog == nullptr || dialog->getName() != TRANS ("Save"))
            return false;
        dialog->exitModalState (1);
        return true;
    });
    // The chooser opened on the desktop: the name it has already selected is what the save
    // proposes; it is kept as shown and chosen unchanged.
    driver.then (ModalDriver::inChooser (desktop, [&] (ChooserWindow& window)
    {
        const auto chosen = window.getBrowser().getChosenFiles();
        proposedName = chosen.isEmpty() ? String() : FileNames::displayName (chosen[0]);
        window.choose();
    }));
    driver.then (ModalDriver::answer (TRANS ("Error"), 0, &error));   // only should the save fail
    content().perform (ApplicationCommandTarget::InvocationInfo (CommandIDs::save));

    // The proposed name is compared in its shown form, which differs from the bytes the file is
    // saved under.
    EXPECT_EQ (proposedName.toStdString(), "caf\xef\xbf\xbd.mov");
    EXPECT_EQ (error, "");
    ASSERT_TRUE (expected.existsAsFile());

    // The saved file must open and report a length above 0.5, so a file the save left empty or cut
    // short fails here.
    VideoPlayer saved;
    std::string openError;
    ASSERT_TRUE (saved.open (expected, &openError)) << openError;
    EXPECT_GT (saved.getLength(), 0.5);
}

// The snapshot: picking a file of such a name asks before replacing it and
// then writes the picture over that very file.
TEST_F (OddNameFlows, aSnapshotOverAnEntryPickedReplacesThatFile)
{
    // The target exists before the snapshot, so choosing it must bring up the question about
    // replacing it.
    const auto target = card.file ("caf\xe9.jpg");
    ASSERT_TRUE (testing_support::createFile (bytesOf (target)));
    content().openInEditor (card.file (testing_support::cardNames()[0].name));
    ASSERT_TRUE (content().isEditorShown());

    String question;
    ModalDriver driver;
    driver.then (pick (card.folder, { "caf\xef\xbf\xbd.jpg" }))
          .then (ModalDriver::answer (TRANS ("File already exists"), 1, &question));
    content().exportSnapshot();

    EXPECT_TRUE (driver.finished());
    EXPECT_TRUE (question.contains (FileNames::displayPath (target))) << question;
    // The picture may be written after exportSnapshot returns, so the test dispatches until the
    // target holds more than 100 bytes before decoding it.
    ASSERT_TRUE (testing_support::dispatchUntil ([&] { return target.getSize() > 100; }));
    EXPECT_TRUE (ImageFileFormat::loadFrom (target).isValid());
}

// A snapshot or a poster frame that a full disk cuts short: the box names the
// file the user knows and why, and the old picture stays.
TEST_F (OddNameFlows, aPictureTheDiskCannotHoldIsToldWithItsFileAndTheCause)
{
    const auto clip = testing_support::cardNames()[0];
    auto* item = new FileAsset (card.file (clip.name));
    seam().browser->getAllMedia().add (item);
    const auto snapshot = card.file ("caf\xe9.jpg");
    // The poster frame file for this item, under the library's Thumbnails folder, named after the
    // asset id.
    const auto posterFrame = library.get().getChildFile ("Thumbnails/img" + String (item->getAssetId()) + ".jpg");
    ASSERT_TRUE (testing_support::createFile (bytesOf (snapshot)));
    // Both pictures exist with known content beforehand so the end of each row can check that
    // their size did not change.
    ASSERT_TRUE (posterFrame.getParentDirectory().createDirectory() && posterFrame.replaceWithText ("old"));

    content().assetDoubleClicked (item->getAssetId());
    ASSERT_TRUE (content().isEditorShown());

    // Each row names the file the flow writes, the headline its error box must show, and how the
    // flow is started.
    struct Row { const char* what; File file; String headline; std::function<void()> start; };
    const Row rows[] = {
        { "snapshot",     snapshot,    TRANS ("Could not write file."),      [this] { content().exportSnapshot(); } },
        { "poster frame", posterFrame, TRANS ("Could not write thumbnail."), [this] { content().perform (ApplicationCommandTarget::InvocationInfo (CommandIDs::setPosterFrame)); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto before = row.file.getSize();
        String message;
        ModalDriver driver;
        // Only the snapshot goes through the chooser and the replace question; both rows end with
        // the Error box, whose text is kept in message.
        if (row.file == snapshot)
            driver.then (pick (card.folder, { "caf\xef\xbf\xbd.jpg" }))
                  .then (ModalDriver::answer (TRANS ("File already exists"), 1));
        driver.then (ModalDriver::answer (TRANS ("Error"), 0, &message));
        {
            // The size limit lives only while the flow runs and until the driver has answered
            // every window, so the checks below run with it lifted.
            const testing_support::FileSizeLimit diskFull (16);
            row.start();
            // The flow may carry on after start returns, so messages are dispatched until the
            // Error box has been answered.
            EXPECT_TRUE (testing_support::dispatchUntil ([&] { return driver.finished(); }));
        }

        EXPECT_TRUE (message.contains (row.headline)) << message;
        EXPECT_TRUE (message.contains (FileNames::displayPath (row.file))) << message;
        EXPECT_TRUE (message.contains (TRANS ("File too large"))) << message;
        EXPECT_FALSE (message.contains ("/proc/")) << message;
        // The old picture must keep its size: the cut-short write may not replace it.
        EXPECT_EQ (row.file.getSize(), before);
    }
}

TEST_F (OddNameFlows, theLibraryFolderChooserGivesTheFolderPicked)
{
    const auto folder = card.file ("library \xc3");
    // Made through the raw bytes with mode 0700, so the folder exists under a name that is not
    // valid UTF-8.
    ASSERT_EQ (::mkdir (bytesOf (folder).c_str(), 0700), 0);

    ModalDriver driver;
    driver.then (pick (card.folder, { "library \xef\xbf\xbd" }));
    // chooseFolder runs its chooser modally; it opens in the working folder, which the fixture set
    // to the card.
    const auto chosen = getDefaultSettingsPrompts().chooseFolder (TRANS ("Select a folder"));

    EXPECT_TRUE (driver.finished());
    EXPECT_EQ (bytesOf (chosen), bytesOf (folder));
}

// The library's disk full while a file is renamed: the file keeps its name on
// disk (where the library still has it), and the user hears which file and why.
TEST_F (OddNameFlows, aRenameTheLibraryCannotRecordIsUndoneAndTold)
{
    const auto latin1 = testing_support::cardNames()[0];
    auto* item = new FileAsset (card.file (latin1.name));
    seam().browser->getAllMedia().add (item);
    // Saved and refreshed so the grid has a tile for the item; the mouse-down on tile 0 selects
    // it, which the rename command acts on.
    seam().browser->saveLibrary();
    seam().browser->refresh();
    auto& tile = *seam().browser->getGrid().getTile (0);
    tile.mouseDown (browser_testing::mouseEventOn (tile, ModifierKeys::leftButtonModifier));

    String message;
    ModalDriver driver;
    // Fills the rename box's AssetName editor with the new name and ends the box with 1, starting
    // the rename.
    driver.then ([] (Component& modal)
    {
        auto* window = dynamic_cast<AlertWindow*> (&modal);
        if (window == nullptr || window->getName() != TRANS ("Rename File"))
            return false;
        window->getTextEditor ("AssetName")->setText ("Holiday");
        window->exitModalState (1);
        return true;
    });
    driver.then (ModalDriver::answer (TRANS ("Error renaming file"), 0, &message));
    {
        // The limit covers only the rename command, so the library cannot record the new name
        // while the file itself could be renamed.
        const testing_support::FileSizeLimit libraryDiskFull (16);
        content().perform (ApplicationCommandTarget::InvocationInfo (CommandIDs::rename));
    }

    EXPECT_TRUE (driver.finished());
    // The card still holds exactly its original names, so no file was left under the new name.
    EXPECT_EQ (testing_support::entryNames (card.folder.getFullPathName().toStdString()), cardNamesSorted());
    EXPECT_EQ (bytesOf (item->getFile()), bytesOf (card.file (latin1.name)));
    EXPECT_TRUE (message.contains (FileNames::displayPath (card.file (latin1.name)))) << message;
    EXPECT_TRUE (message.contains (TRANS ("File too large"))) << message;

    startAgain();
    auto* kept = dynamic_cast<FileAsset*> (seam().browser->getAllMedia().getAsset (0));
    ASSERT_NE (kept, nullptr);
    // After a restart the library must still point at a file that exists on disk.
    EXPECT_TRUE (kept->getFile().existsAsFile()) << "the library names a file that is not there";
}
