/*
 * Tests the library actions of the main content: removing items from the library, its albums and
 * optionally the disk, deleting in albums mode, choosing which drops to accept, and adding the
 * selection to an album from the add menu. The fixture points XDG_DATA_HOME at a temporary folder,
 * so the Trash that removal writes to lies under dataHome and can be read back. Each test puts
 * assets straight into the browser's media and album lists through the seam, calls one content
 * method, and then checks the lists, the media folder and the Trash.
 */
#include "MainContentTestSeam.h"
#include "UiTestSupport.h"
#include "browser/BrowserTestSupport.h"

#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "ui/CommandManager.h"
#include "ui/MainContentComponent.h"
#include "platform/Trash.h"
#include "ui/browser/BrowserMode.h"
#include "platform/FileNames.h"
#include "support/OddNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

using namespace ui_testing;

namespace
{
    // Member order matters here. The commands member comes before content, so it is destroyed
    // after it. The seam holds references into content and is declared after it, so it is
    // destroyed first.
    struct LibraryActions : ::testing::Test
    {
        ScopedSettings settings;
        testing_support::TempFolder media, dataHome;
        CommandManagerAfterContent commands;
        MainContentComponent content { MainContentComponent::AudioDevice::none };
        MainContentTestSeam seam { content };
        // An empty value means XDG_DATA_HOME was unset when the fixture was built. The destructor
        // relies on this to choose between unsetting and restoring the variable, so a variable
        // that was set but empty is restored as unset.
        juce::String previousDataHome;

        // Sets the variable before any test body runs, so every removal in these tests sends its
        // files to dataHome's Trash and not the user's own.
        LibraryActions()
        {
            if (const char* old = std::getenv ("XDG_DATA_HOME"))
                previousDataHome = old;
            ::setenv ("XDG_DATA_HOME", dataHome.get().getFullPathName().toRawUTF8(), 1);
        }

        ~LibraryActions() override
        {
            if (previousDataHome.isEmpty())
                ::unsetenv ("XDG_DATA_HOME");
            else
                ::setenv ("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
        }

        // Writes the file's own name as its contents, so a trashed file can later be identified by
        // reading it back. For example, Trash/files/binned.wav must hold "binned.wav".
        FileAsset* addFile (const juce::String& name)
        {
            const auto file = media.child (name);
            EXPECT_TRUE (file.replaceWithText (name));
            auto* item = new FileAsset (file);
            seam.browser->getAllMedia().add (item);
            return item;
        }

        // Passes the ids to addId in the order given, repeats included. The first test uses a
        // repeat to check that every copy of an id is removed.
        AlbumAsset* addAlbum (const juce::String& name, std::initializer_list<int> ids)
        {
            auto* album = new AlbumAsset (name);
            for (int id : ids)
                album->addId (id);
            seam.browser->getAlbums().add (album);
            return album;
        }

        // Copies an album's ids in order into a vector, so that EXPECT_EQ can compare a whole
        // album at once.
        std::vector<int> albumIds (const AlbumAsset& album) const
        {
            std::vector<int> ids;
            for (int i = 0; i < album.getNumIds(); ++i)
                ids.push_back (album.getId (i));
            return ids;
        }
    };
}

TEST_F (LibraryActions, removingItemsTakesThemOutOfTheLibraryAndEveryAlbumAndOptionallyToTheTrash)
{
    auto* kept = addFile ("kept.mov");
    auto* binned = addFile ("binned.wav");
    auto* leftOnDisk = addFile ("left.m4a");
    const int keptId = kept->getAssetId(), binnedId = binned->getAssetId(), leftId = leftOnDisk->getAssetId();
    const auto binnedFile = binned->getFile(), leftFile = leftOnDisk->getFile();
    // The binned id appears twice here. After binned and left are removed, {binned, kept, left,
    // binned} must become {kept}.
    auto* first = addAlbum ("first", { binnedId, keptId, leftId, binnedId });
    auto* second = addAlbum ("second", { leftId });
    // Makes the binned item the open one, so the test can check that removing it also clears
    // currentAsset.
    seam.currentAsset = binned;

    // The second argument decides whether the file goes to the Trash. Binned goes to the Trash,
    // while left only leaves the library.
    content.removeFromLibrary ({ binnedId }, true);
    content.removeFromLibrary ({ leftId }, false);

    EXPECT_EQ (seam.browser->getAllMedia().findById (binnedId), nullptr);
    EXPECT_EQ (seam.browser->getAllMedia().findById (leftId), nullptr);
    EXPECT_NE (seam.browser->getAllMedia().findById (keptId), nullptr);
    EXPECT_EQ (seam.currentAsset, nullptr) << "the open item was deleted with its library entry";
    EXPECT_EQ (albumIds (*first), std::vector<int> { keptId });
    EXPECT_EQ (albumIds (*second), std::vector<int> {});

    EXPECT_FALSE (binnedFile.exists());
    // The freedesktop Trash layout puts the file under files/ and a .trashinfo record of the same
    // name under info/.
    EXPECT_EQ (dataHome.child ("Trash/files/binned.wav").loadFileAsString(), "binned.wav");
    EXPECT_TRUE (dataHome.child ("Trash/info/binned.wav.trashinfo").existsAsFile());
    EXPECT_TRUE (leftFile.existsAsFile()) << "without the trash option the file stays";
}

TEST_F (LibraryActions, itemsWhoseNamesAreNotUtf8GoToTheTrashUnderTheirOwnBytes)
{
    // Built as a std::string of bytes, so each odd name reaches the file system without passing
    // through juce::String.
    const auto folder = media.get().getFullPathName().toStdString();
    std::vector<int> ids;
    std::vector<std::string> names;
    for (const auto& odd : testing_support::oddNames())
    {
        const auto name = odd.stem + ".wav";
        // Creates an empty file under the raw byte name. The unique_ptr closes it at the end of
        // each pass, and a failed open stops the test, with odd.what naming the case.
        std::unique_ptr<FILE, int (*) (FILE*)> out (std::fopen ((folder + "/" + name).c_str(), "wb"), &std::fclose);
        ASSERT_NE (out, nullptr) << odd.what;
        auto* item = new FileAsset (FileNames::fromBytes (folder + "/" + name));
        // The displayed name uses the readable form, odd.shown, while the file on disk keeps
        // odd.stem.
        EXPECT_EQ (item->getName().toStdString(), odd.shown + ".wav");
        seam.browser->getAllMedia().add (item);
        ids.push_back (item->getAssetId());
        names.push_back (name);
    }

    content.removeFromLibrary (ids, true);

    // Sorted so the expected list does not depend on the order in which oddNames produced the
    // entries.
    std::sort (names.begin(), names.end());
    const auto trash = dataHome.get().getFullPathName().toStdString() + "/Trash";
    EXPECT_EQ (seam.browser->getAllMedia().size(), 0);
    // The media folder must be empty, and the Trash must hold exactly the original byte names, not
    // re-encoded ones.
    EXPECT_EQ (testing_support::entryNames (folder), std::vector<std::string> {});
    EXPECT_EQ (testing_support::entryNames (trash + "/files"), names);
    for (const auto& name : names)
        EXPECT_EQ (::access ((trash + "/info/" + name + ".trashinfo").c_str(), R_OK), 0);
}

TEST_F (LibraryActions, aFileAlreadyGoneCountsAsMovedToTheTrash)
{
    auto* item = addFile ("gone.mov");
    const int id = item->getAssetId();
    // Removes the file behind the item first, so the move to the Trash finds nothing to move.
    ASSERT_TRUE (item->getFile().deleteFile());

    content.removeAsset (id, true);   // no error box: it would block the test
    EXPECT_EQ (seam.browser->getAllMedia().findById (id), nullptr);
}

TEST_F (LibraryActions, aLongMoveToTheTrashLeavesTheWindowAnsweringAndCancelKeepsTheFile)
{
    auto* item = addFile ("long clip.mov");
    const int id = item->getAssetId();
    const auto clip = item->getFile();
    constexpr juce::int64 size = 20 * 1024 * 1024;   // three blocks of the copy
    // Grows the empty clip to the full size, so the copy takes several blocks.
    ASSERT_EQ (::truncate (clip.getFullPathName().toRawUTF8(), size), 0);

    // The copy road, as to the Trash on another drive; the worker waits after
    // its first block until it is asked to stop.
    struct StopWatcher final : juce::Thread::Listener
    {
        // Set from exitSignalSent, which the worker thread's listeners receive when the worker is
        // asked to stop.
        juce::WaitableEvent stopAsked;
        void exitSignalSent() override   { stopAsked.signal(); }
    };
    // Atomic because it is written on the worker thread and read by the timer on the message
    // thread.
    std::atomic<bool> copyHeld { false };
    // Forces the copy road and installs a hook that runs between blocks. Both are reset after the
    // call, so later tests in the process move by rename again.
    Trash::copySeams().copyInsteadOfRename = true;
    Trash::copySeams().betweenBlocks = [&copyHeld]
    {
        auto* worker = juce::Thread::getCurrentThread();
        if (worker == nullptr)
            return;     // the message thread: nothing would answer a wait here
        StopWatcher watcher;
        // The listener is added before threadShouldExit is checked, so a stop request that arrives
        // between the check and the wait still signals the event. The wait is bounded by
        // hangGuard, so a stop that never comes cannot hang the run.
        worker->addListener (&watcher);
        copyHeld = true;
        if (! worker->threadShouldExit())
            watcher.stopAsked.wait ((int) testing_support::hangGuard.count());
        worker->removeListener (&watcher);
    };

    // The message thread's own work while the copy is held: it sees the busy
    // window and presses its Cancel, as the user does.
    struct CancelWhileHeld final : juce::Timer
    {
        // Starts polling every 10 ms as soon as it is built, before removeFromLibrary begins.
        explicit CancelWhileHeld (const std::atomic<bool>& h) : held (h)   { startTimer (10); }
        void timerCallback() override
        {
            auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            // Waits for both the busy window and a worker held between blocks, so Cancel is
            // pressed while the copy is partly done.
            if (window == nullptr || ! held)
                return;
            stopTimer();
            pressed = true;
            // Clicks the button by its translated text, the same text the window shows.
            window->triggerButtonClick (juce::translate ("Cancel"));
        }
        const std::atomic<bool>& held;
        bool pressed = false;
    } cancel (copyHeld);

    // This call returns only after the move has ended. The timer can press Cancel during the call
    // only if the message thread keeps dispatching while the move runs.
    content.removeFromLibrary ({ id }, true);
    Trash::copySeams() = {};

    EXPECT_TRUE (cancel.pressed) << "the message thread did not answer during the move";
    // After the cancel, the clip keeps its full size, both Trash folders hold no entries, and the
    // item stays in the library.
    EXPECT_EQ (clip.getSize(), size);
    EXPECT_EQ (dataHome.child ("Trash/files").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (dataHome.child ("Trash/info").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_NE (seam.browser->getAllMedia().findById (id), nullptr) << "a cancelled delete keeps its item";
}

// In albums mode, deleting an item inside an album takes it out of that album only. Deleting at
// the album list (current album 0) removes the album itself. Neither case touches a file on disk
// or the media list.
TEST_F (LibraryActions, inAlbumsModeDeletingAsksNothingAndLeavesMediaAlone)
{
    auto* clip = addFile ("clip.mov");
    auto* other = addFile ("other.wav");
    const int clipId = clip->getAssetId(), otherId = other->getAssetId();
    auto* holiday = addAlbum ("holiday", { clipId, otherId });
    auto* spare = addAlbum ("spare", { clipId });
    const int holidayId = holiday->getAssetId(), spareId = spare->getAssetId();

    // With holiday as the current album, deleting the clip turns {clip, other} into {other}, while
    // spare keeps its own copy of the clip.
    seam.browser->setMode (BrowserMode::albums);
    seam.browser->setCurrentAlbum (holidayId);
    content.deleteRequested (clipId);
    EXPECT_EQ (albumIds (*holiday), std::vector<int> { otherId });
    EXPECT_EQ (albumIds (*spare), std::vector<int> { clipId });

    seam.browser->setCurrentAlbum (0);
    content.deleteRequested (spareId);
    EXPECT_EQ (seam.browser->getAlbums().findById (spareId), nullptr);
    EXPECT_NE (seam.browser->getAlbums().findById (holidayId), nullptr);
    // An id that is a file, not an album, is ignored in the album list.
    content.deleteRequested (otherId);
    EXPECT_NE (seam.browser->getAllMedia().findById (otherId), nullptr);

    EXPECT_TRUE (media.child ("clip.mov").existsAsFile());
    EXPECT_TRUE (media.child ("other.wav").existsAsFile());
}

// The names are judged by their extension, and case does not matter. One media name is enough for
// a list to be accepted, unless the list holds a file that is being dragged out of the library.
TEST_F (LibraryActions, dropsAreTakenForMediaNamesButNotForWhatIsBeingDraggedOut)
{
    struct Row { juce::StringArray names; bool accepted; };
    const Row rows[] {
        { { "/a/clip.MOV" }, true },
        { { "/a/notes.txt", "/a/song.m4a" }, true },
        { { "/a/notes.txt", "/a/readme" }, false },
        { { "/a/take.wav" }, true },
        { { "/lib/out.mov", "/a/take.wav" }, false },   // the file dragged out comes first
        { { "/LIB/OUT.MOV" }, false },                  // compared ignoring case
    };

    seam.draggedOutFiles = juce::StringArray ("/lib/out.mov");
    for (const auto& row : rows)
    {
        // Starts with the opposite of the expected answer, so a call that never writes its answer
        // fails the check.
        bool result = ! row.accepted;
        content.isInterestedInFiles (row.names, &result);
        EXPECT_EQ (result, row.accepted) << row.names.joinIntoString (", ");
    }
    // A null answer pointer must be tolerated. This line only checks that the call does not crash.
    content.isInterestedInFiles ({ "/a/clip.mov" }, nullptr);   // nothing to answer into
}

TEST_F (LibraryActions, anAlbumChosenInTheAddMenuGetsTheSelectedItemsInOrder)
{
    auto* first = addFile ("first.mov");
    auto* second = addFile ("second.wav");
    addFile ("third.m4a");
    auto* existing = addAlbum ("existing", {});
    auto* target = addAlbum ("target", { 7 });
    // Gives the content a size before the grid's tiles are read.
    content.setSize (1040, 600);
    seam.browser->setMode (BrowserMode::allMedia);

    auto& grid = seam.browser->getGrid();
    ASSERT_EQ (grid.getNumTiles(), 3);
    // Finds an item's tile by asset id. It throws if the item has no tile, and the test then
    // fails.
    const auto tileOf = [&] (Asset* item) -> AssetComponent& {
        for (int i = 0; i < grid.getNumTiles(); ++i)
            if (grid.getTile (i)->getAssetId() == item->getAssetId())
                return *grid.getTile (i);
        throw std::runtime_error ("no tile");
    };
    // A plain click selects second, and a command-click then adds first. The album receives the
    // items in this order of selection.
    grid.tileMouseDown (&tileOf (second), browser_testing::mouseEventOn (tileOf (second), {}));
    grid.tileMouseDown (&tileOf (first), browser_testing::mouseEventOn (tileOf (first), juce::ModifierKeys::commandModifier));

    // The albums are added in the order existing, target, so firstAlbumItem + 1 is target. Its id
    // 7 stays first, and the two selected ids follow it.
    content.addMenuChosen (MainContentComponent::firstAlbumItem + 1);
    EXPECT_EQ (albumIds (*target), (std::vector<int> { 7, second->getAssetId(), first->getAssetId() }));
    EXPECT_EQ (albumIds (*existing), std::vector<int> {});

    // Choice 0 is the result of a dismissed menu. It must add nothing, so target still holds three
    // ids.
    content.addMenuChosen (0);   // dismissed
    EXPECT_EQ (target->getNumIds(), 3);
}
