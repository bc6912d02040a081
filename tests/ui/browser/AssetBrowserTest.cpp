/*
 * Tests of the asset browser and its camera-folder watcher. Each test runs against a
 * BrowserEnvironment, which gives the browser its own settings store and library folder and
 * collects its messages for the user. Library contents are written to disk through
 * LibraryDatabase::save before a browser is built, so the browser reads them as it is constructed.
 * Camera clips come from temporary folders scanned on a worker, and the tests wait with
 * dispatchUntil or cameraScanEnds, which run the message loop until a condition holds or a
 * deadline passes. tileIds and tileNames read back what the grid shows, in grid order, so most
 * checks compare tiles. Several tests move, delete or unmount folders while a scan, watch or
 * thumbnail pass runs, and check that the grid follows and that a destroyed browser or watcher is
 * never called back.
 */
#include "ui/browser/AssetBrowserComponent.h"
#include "BrowserTestSupport.h"

#include "library/LibraryDatabase.h"
#include "support/OddNames.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace juce;
using namespace browser_testing;
using testing_support::TempFolder;

namespace
{
    // A settings store and a library folder of its own, and the browser's
    // messages for the user collected instead of shown.
    struct BrowserEnvironment
    {
        // The library path is stored with a trailing slash, the same form writeLibrary hands to
        // LibraryDatabase::save. The message shower is static on AssetBrowserComponent and
        // captures this environment, so every browser built while the environment lives reports
        // into messages.
        BrowserEnvironment()
        {
            // The library is a fresh folder under this environment's own home, so each test starts
            // with no database file in it.
            library = home.get().getChildFile ("Library");
            library.createDirectory();
            settings.values().setValue (SettingsKeys::libraryPath, library.getFullPathName() + "/");
            AssetBrowserComponent::setMessageShower ([this] (const String&, const String& text) { messages.add (text); });
        }
        ~BrowserEnvironment()
        {
            // The shower captures this, so it is cleared before the environment and its messages
            // array are destroyed. Otherwise a later browser would reach freed memory.
            AssetBrowserComponent::setMessageShower (nullptr);
        }

        // ASSERT_TRUE returns only from this void helper. A failed save ends the helper and
        // records the failure with the error text, but the calling test goes on.
        void writeLibrary (AssetCollection& items, AssetCollection& albums)
        {
            String error;
            ASSERT_TRUE (LibraryDatabase::save (library.getFullPathName() + "/", items, albums, error)) << error;
        }

        // Members are built in declaration order, so settings exists before the constructor body
        // writes the library path into it.
        ui_testing::ScopedSettings settings;
        TempFolder home;
        File library;
        // Every text the browser would have shown, in order. Tests count them to check that a
        // problem is told exactly once.
        StringArray messages;
    };

    // Counts change broadcasts. The test adds and removes it on the browser itself.
    struct ChangeCounter : ChangeListener
    {
        void changeListenerCallback (ChangeBroadcaster*) override   { ++count; }
        int count = 0;
    };

    // Reads the names from the grid's tiles, not from any collection, so the result is what is
    // actually on screen, in on-screen order.
    std::vector<String> tileNames (AssetBrowserComponent& browser)
    {
        std::vector<String> names;
        auto& grid = browser.getGrid();
        for (int i = 0; i < grid.getNumTiles(); ++i)
            names.push_back (grid.getTile (i)->getName());
        return names;
    }

    // Same walk as tileNames, giving each tile's asset id. Album tiles give the album's id.
    std::vector<int> tileIds (AssetBrowserComponent& browser)
    {
        std::vector<int> ids;
        auto& grid = browser.getGrid();
        for (int i = 0; i < grid.getNumTiles(); ++i)
            ids.push_back (grid.getTile (i)->getAssetId());
        return ids;
    }

    // Runs the message loop briefly so that async messages posted by earlier steps have a chance
    // to run before a check that expects nothing more to happen.
    void settle()
    {
        ui_testing::pumpMessages (30);
    }

    // The camera's clips are listed on a worker and shown when it is done.
    bool cameraScanEnds (AssetBrowserComponent& browser)
    {
        // Waits through up to two minutes of message dispatch for the pending scan result to be
        // taken. It returns false on timeout, so callers ASSERT on it rather than checking a
        // half-filled grid.
        return dispatchUntil ([&] { return ! browser.getCameraScanner().isPending(); }, std::chrono::milliseconds (120000));
    }
}

// collectRecentlyAdded is called directly with a fixed now, so the boundary is exact: an item is
// in only if its import time is strictly later than now minus recentPeriodMs.
TEST (RecentlyAdded, BoundariesAndOrder)
{
    const int64 now = 1700000000000;
    const int64 cutoff = now - AssetBrowserComponent::recentPeriodMs;

    struct Case
    {
        const char* what;
        std::vector<int64> importTimes;   // in collection order, ids 1, 2, ...
        std::vector<int> expected;
    };

    // The walk starts at the last item and stops at the first one at or before the cutoff. For the
    // times now-1000, cutoff-5, now-10 and now, ids 4 and 3 are taken and id 2 stops the walk, so
    // id 1 is left out although it is new. In the same way, an old last item gives an empty list.
    const Case cases[] = {
        { "exactly five days old is out", { cutoff }, {} },
        { "one millisecond newer is in", { cutoff + 1 }, { 1 } },
        { "newest first", { now - 3000, now - 2000, now - 1000 }, { 3, 2, 1 } },
        { "stops at the first older item", { now - 1000, cutoff - 5, now - 10, now }, { 4, 3 } },
        { "the last item older: nothing", { now, cutoff }, {} },
        { "empty library", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AssetCollection allMedia;
        for (size_t i = 0; i < c.importTimes.size(); ++i)
            allMedia.add (makeItem ((int) i + 1, "/m/" + String ((int) i + 1) + ".mov", c.importTimes[i]));

        // The list starts with a leftover id 99, and every case expects it gone, so the call has
        // to clear the list before filling it.
        AlbumAsset list ({});
        list.addId (99);   // left over from an earlier refresh
        AssetBrowserComponent::collectRecentlyAdded (allMedia, now, list);

        std::vector<int> ids;
        for (int i = 0; i < list.getNumIds(); ++i)
            ids.push_back (list.getId (i));
        EXPECT_EQ (ids, c.expected);
    }
}

// Uses the real clock. Item 1 is a minute past the recent period and items 2 and 3 are within it,
// so recently added shows 3 then 2, newest first, while all media shows collection order.
TEST (AssetBrowser, RecentlyAddedModeShowsTheNewItemsOfAllMedia)
{
    BrowserEnvironment env;
    const auto now = Time::currentTimeMillis();
    AssetCollection items, albums;
    items.add (makeItem (1, "/m/old.mov", now - AssetBrowserComponent::recentPeriodMs - 60000));
    items.add (makeItem (2, "/m/new1.mov", now - 60000));
    items.add (makeItem (3, "/m/new2.mov", now - 1000));
    env.writeLibrary (items, albums);

    AssetBrowserComponent browser;
    browser.setMode (BrowserMode::recentlyAdded);
    EXPECT_EQ (tileIds (browser), (std::vector<int> { 3, 2 }));

    browser.setMode (BrowserMode::allMedia);
    EXPECT_EQ (tileIds (browser), (std::vector<int> { 1, 2, 3 }));
}

TEST (AssetBrowser, SliderValuesGiveTileSizes)
{
    BrowserEnvironment env;
    AssetBrowserComponent browser;

    // Widths are clamped to 100..400: 1000 gives the 400 size and 10 gives the 100 size. The
    // heights are listed per width (120 gives 86) rather than taken from one fixed ratio.
    const struct { double value; int width, height; } cases[] = {
        { 100.0, 100, 75 }, { 120.0, 120, 86 }, { 400.0, 400, 242 }, { 1000.0, 400, 242 }, { 10.0, 100, 75 },
    };

    for (const auto& c : cases)
    {
        browser.getSizeSlider().setValue (c.value, sendNotificationSync);
        EXPECT_EQ (browser.getGrid().getTileWidth(), c.width) << c.value;
        EXPECT_EQ (browser.getGrid().getTileHeight(), c.height) << c.value;
    }
}

// Each case gets a fresh environment with its own stored zoom and mode. After the browser is gone,
// the store must hold the slider's 260 and the mode the browser ended in.
TEST (AssetBrowser, StoredTileSizeAndModeAreTakenAndKept)
{
    struct Case
    {
        const char* what;
        String zoom, libMode;
        int width, mode;
    };

    // In the second case the stored mode is not taken and all media is shown and kept. Nothing
    // stored gives width 120, while the unreadable zoom gives 100, the lowest tile width, and mode
    // 17 falls back to all media.
    const Case cases[] = {
        { "stored values", "200", "3", 200, BrowserMode::albums },
        { "camera waits for the camera", "120", "4", 120, BrowserMode::allMedia },
        { "nothing stored", {}, {}, 120, BrowserMode::allMedia },
        { "nonsense", "lots", "17", 100, BrowserMode::allMedia },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BrowserEnvironment env;
        if (c.zoom.isNotEmpty())
            env.settings.values().setValue (SettingsKeys::assetZoom, c.zoom);
        if (c.libMode.isNotEmpty())
            env.settings.values().setValue (SettingsKeys::assetLibMode, c.libMode);

        {
            AssetBrowserComponent browser;
            // Waits instead of checking at once, in case the stored values are applied through the
            // message loop after construction.
            ASSERT_TRUE (dispatchUntil ([&] { return browser.getGrid().getTileWidth() == c.width; }));
            ASSERT_TRUE (dispatchUntil ([&] { return browser.getModeBox().getSelectedId() == c.mode; }));
            settle();
            EXPECT_EQ (browser.getMode(), c.mode);
            // The block's end destroys the browser before the store is read, so the checks below
            // see whatever it had stored by then.
            browser.getSizeSlider().setValue (260.0, sendNotificationSync);
        }

        EXPECT_EQ (env.settings.values().getDoubleValue (SettingsKeys::assetZoom), 260.0);
        EXPECT_EQ (env.settings.values().getIntValue (SettingsKeys::assetLibMode), c.mode);
    }
}

// Setting the mode already shown must send no change and keep the very same tile objects. A
// different mode sends exactly one change, which may arrive asynchronously, hence the wait.
TEST (AssetBrowser, SameModeAgainSendsNothingAndRebuildsNothing)
{
    BrowserEnvironment env;
    AssetCollection items, albums;
    items.add (makeItem (1, "/m/a.mov"));
    env.writeLibrary (items, albums);

    AssetBrowserComponent browser;
    settle();
    ChangeCounter changes;
    browser.addChangeListener (&changes);

    // Compared by pointer, so a rebuild that made an equal tile would still fail.
    auto* tileBefore = browser.getGrid().getTile (0);
    browser.setMode (BrowserMode::allMedia);
    settle();
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (browser.getGrid().getTile (0), tileBefore);

    browser.setMode (BrowserMode::albums);
    ASSERT_TRUE (dispatchUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (browser.getModeBox().getSelectedId(), BrowserMode::albums);
    browser.setMode (BrowserMode::albums);
    settle();
    EXPECT_EQ (changes.count, 1);
    browser.removeChangeListener (&changes);
}

TEST (AssetBrowser, AlbumsShowTheirMembersInAlbumOrder)
{
    BrowserEnvironment env;
    AssetCollection items, albums;
    items.add (makeItem (1, "/m/a.mov"));
    items.add (makeItem (2, "/m/b.wav"));
    items.add (makeItem (3, "/m/c.m4a"));
    // The grid must show 3, 1, 3: album order and the duplicate are kept, and the missing id is
    // left out.
    albums.add (makeAlbum (50, "Holiday", { 3, 77, 1, 3 }));   // 77 is gone from All Media
    albums.add (makeAlbum (51, "Other", {}));
    env.writeLibrary (items, albums);

    AssetBrowserComponent browser;
    browser.setMode (BrowserMode::albums);
    EXPECT_EQ (tileIds (browser), (std::vector<int> { 50, 51 }));

    browser.setCurrentAlbum (50);
    EXPECT_EQ (browser.getCurrentAlbumId(), 50);
    // While an album is open the mode box is disabled, so the mode cannot change under it.
    EXPECT_FALSE (browser.getModeBox().isEnabled());
    EXPECT_EQ (tileIds (browser), (std::vector<int> { 3, 1, 3 }));
    // Item 2 is not in the open album, yet findAsset still returns the All Media entry for it.
    EXPECT_EQ (browser.findAsset (2), browser.getAllMedia().findById (2));

    // The grid follows the open album.
    auto* album = dynamic_cast<AlbumAsset*> (browser.getAlbums().findById (50));
    // The grid is checked right after the album changes, with no message dispatch in between, so
    // the update has to happen synchronously.
    album->addId (2);
    EXPECT_EQ (tileIds (browser), (std::vector<int> { 3, 1, 3, 2 }));

    // Reloading deletes the albums: the open one is closed, not left dangling.
    browser.loadLibrary();
    // After loadLibrary no album is open, and the box and grid are back to the album list.
    EXPECT_EQ (browser.getCurrentAlbumId(), 0);
    EXPECT_TRUE (browser.getModeBox().isEnabled());
    EXPECT_EQ (tileIds (browser), (std::vector<int> { 50, 51 }));

    // An id that matches no album leaves the browser with no album open and the mode box usable.
    browser.setCurrentAlbum (12345);
    EXPECT_EQ (browser.getCurrentAlbumId(), 0);
    EXPECT_TRUE (browser.getModeBox().isEnabled());
}

TEST (AssetBrowser, CameraScanFindsMediaByExtensionIgnoringCase)
{
    BrowserEnvironment env;
    TempFolder camera;

    // Shown: .mov, .wav, .m4a and .mp3 in any letter case, in subfolders too. Left out: names
    // starting with a dot, other extensions, and a bare name equal to an extension.
    const struct { const char* path; bool shown; } files[] = {
        { "CLIP0001.MOV", true },
        { "clip0002.mov", true },
        { "sound.WAV", true },
        { "voice.m4a", true },
        { "music.Mp3", true },
        { "DCIM/100CAM/deep.mov", true },
        { ".hidden.mov", false },
        { ".DS_Store", false },
        { "DCIM/._CLIP0001.MOV", false },
        { "notes.txt", false },
        { "movie.mov.txt", false },
        { "mov", false },
    };

    std::set<String> expected;
    for (const auto& f : files)
    {
        const auto file = camera.get().getChildFile (f.path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("not really media");
        if (f.shown)
            expected.insert (file.getFileName());
    }
    // A folder whose name ends in .mov must not be listed as a clip.
    camera.get().getChildFile ("folder.mov").createDirectory();   // a folder, not a clip

    AssetBrowserComponent browser;
    browser.setCameraFolder (camera.get().getFullPathName());
    browser.setMode (BrowserMode::camera);
    ASSERT_TRUE (cameraScanEnds (browser));

    const auto names = tileNames (browser);
    EXPECT_EQ (std::set<String> (names.begin(), names.end()), expected);
    // The set would hide a clip listed twice, so the sizes are compared as well.
    EXPECT_EQ (names.size(), expected.size());
    EXPECT_EQ (browser.getCameraAssets().size(), (int) expected.size());
}

TEST (AssetBrowser, CameraFolderWithNothingUsableGivesAnEmptyGrid)
{
    BrowserEnvironment env;
    TempFolder camera;
    camera.child (".a.mov").replaceWithText ("x");
    camera.child ("readme.txt").replaceWithText ("x");

    AssetBrowserComponent browser;
    browser.setCameraFolder (camera.get().getFullPathName());
    browser.setMode (BrowserMode::camera);
    ASSERT_TRUE (cameraScanEnds (browser));
    EXPECT_EQ (browser.getGrid().getNumTiles(), 0);

    // A folder that does not exist gives an empty grid too.
    browser.setMode (BrowserMode::allMedia);
    browser.setCameraFolder (camera.child ("gone").getFullPathName());
    browser.setMode (BrowserMode::camera);
    // For a folder that does not exist no scan is left pending, and the grid is empty at once.
    EXPECT_FALSE (browser.getCameraScanner().isPending());
    EXPECT_EQ (browser.getGrid().getNumTiles(), 0);
}

TEST (AssetBrowser, AnotherCameraFolderWhileInCameraModeListsTheNewCard)
{
    BrowserEnvironment env;
    TempFolder first, second;
    first.child ("FIRST.MOV").replaceWithText ("x");
    second.child ("SECOND1.MOV").replaceWithText ("x");
    second.child ("SECOND2.MOV").replaceWithText ("x");

    AssetBrowserComponent browser;
    browser.setCameraFolder (first.get().getFullPathName());
    browser.setMode (BrowserMode::camera);
    ASSERT_TRUE (cameraScanEnds (browser));
    ASSERT_EQ (tileNames (browser), std::vector<String> ({ "FIRST.MOV" }));

    // Changing the folder while already in camera mode starts a new scan by itself, with no call
    // to setMode.
    browser.setCameraFolder (second.get().getFullPathName());
    ASSERT_TRUE (cameraScanEnds (browser));
    const auto names = tileNames (browser);
    EXPECT_EQ (std::set<String> (names.begin(), names.end()), (std::set<String> { "SECOND1.MOV", "SECOND2.MOV" }));
}

// The card goes while its clips are shown: unplugged, its folder goes away;
// unmounted from a mount point that stays, an empty folder is left at the
// camera's path. Either way the grid drops the card's clips, and lists them
// again when the card is back.
TEST (AssetBrowser, WatcherEmptiesTheGridWhenTheCameraGoesAndRefillsItWhenItComesBack)
{
    BrowserEnvironment env;
    TempFolder parent;
    const auto camera = parent.child ("CAMERA");
    const auto aside = parent.child ("unplugged");
    camera.createDirectory();
    camera.getChildFile ("A.MOV").replaceWithText ("x");
    camera.getChildFile ("b.wav").replaceWithText ("x");

    AssetBrowserComponent browser;
    browser.setCameraFolder (camera.getFullPathName());
    browser.setMode (BrowserMode::camera);
    ASSERT_TRUE (cameraScanEnds (browser));
    ASSERT_EQ (browser.getGrid().getNumTiles(), 2);

    // The first pass moves the folder aside, so the path is gone. The second puts an empty folder
    // at the path. Each time the watcher alone must empty the grid, and then fill it again when
    // the clips move back.
    for (const bool mountPointStays : { false, true })
    {
        SCOPED_TRACE (mountPointStays ? "unmounted, the mount point stays" : "unplugged, the folder goes");
        ASSERT_TRUE (camera.moveFileTo (aside));
        if (mountPointStays)
            ASSERT_TRUE (camera.createDirectory());
        ASSERT_TRUE (dispatchUntil ([&] { return browser.getGrid().getNumTiles() == 0; }));
        EXPECT_EQ (browser.getCameraAssets().size(), 0);

        // The empty folder is removed first so that the card's folder can go back to the same
        // path.
        if (mountPointStays)
            ASSERT_TRUE (camera.deleteFile());
        ASSERT_TRUE (aside.moveFileTo (camera));
        ASSERT_TRUE (dispatchUntil ([&] { return browser.getGrid().getNumTiles() == 2; }));
    }

    // Out of Camera mode the watcher is gone and the grid no longer follows
    // the camera's clips.
    browser.setMode (BrowserMode::allMedia);
    EXPECT_FALSE (browser.getCameraWatcher().isWatching());
    EXPECT_EQ (browser.getGrid().getNumTiles(), 0);
    // Clips added after leaving camera mode must not reach the grid.
    browser.getCameraAssets().add (makeItem (9, "/m/late.mov"));
    EXPECT_EQ (browser.getGrid().getNumTiles(), 0);
}

TEST (CameraFolderWatcher, APostedChangeForAGoneWatcherOrAnEndedWatchDoesNothing)
{
    TempFolder parent;
    const auto folder = parent.child ("cam");
    folder.createDirectory();

    // Posted, then the watcher is destroyed before the message thread runs it.
    {
        int calls = 0;
        auto watcher = std::make_unique<CameraFolderWatcher> ([&calls] { ++calls; }, 5);
        watcher->start (folder);
        folder.deleteRecursively();
        const auto deadline = Time::getMillisecondCounter() + 20000;
        // Polls with sleeps and without dispatch, so the posted change stays queued on the message
        // thread until the watcher is destroyed.
        while (watcher->getNumPosted() == 0 && Time::getMillisecondCounter() < deadline)
            Thread::sleep (1);
        ASSERT_EQ (watcher->getNumPosted(), 1);
        watcher.reset();
        ui_testing::pumpMessages (50);
        // The queued message runs only after reset, and it must not call the destroyed watcher's
        // callback.
        EXPECT_EQ (calls, 0);
    }

    // Posted, then a new watch starts: the old watch's change is dropped and
    // the new one sees the folder afresh.
    {
        int calls = 0;
        CameraFolderWatcher watcher ([&calls] { ++calls; }, 5);
        folder.createDirectory();
        watcher.start (folder);
        folder.deleteRecursively();
        const auto deadline = Time::getMillisecondCounter() + 20000;
        while (watcher.getNumPosted() == 0 && Time::getMillisecondCounter() < deadline)
            Thread::sleep (1);
        // A new start before dispatch: the old watch's queued change must be dropped. The folder
        // is absent when this watch begins, so recreating it later is the one change it reports.
        watcher.start (folder);
        ui_testing::pumpMessages (50);
        EXPECT_EQ (calls, 0);

        folder.createDirectory();
        ASSERT_TRUE (dispatchUntil ([&] { return calls == 1; }));
    }
}

TEST (CameraFolderWatcher, LooksAreLeftOutWhileAScanRuns)
{
    TempFolder parent;
    const auto folder = parent.child ("cam");
    folder.createDirectory();

    // Atomic, because the watcher may read it while the test's thread sets it.
    std::atomic<bool> scanning { true };
    int calls = 0;
    // While the third argument returns true, each look is counted as skipped and nothing is
    // posted, although the folder has been deleted. Once it returns false, the deletion is
    // reported once.
    CameraFolderWatcher watcher ([&calls] { ++calls; }, 5, [&scanning] { return scanning.load(); });
    watcher.start (folder);
    folder.deleteRecursively();

    ASSERT_TRUE (dispatchUntil ([&] { return watcher.getNumSkipped() >= 3; }));
    EXPECT_EQ (watcher.getNumPosted(), 0);
    EXPECT_EQ (calls, 0);

    scanning = false;
    ASSERT_TRUE (dispatchUntil ([&] { return calls == 1; }));
}

TEST (AssetBrowser, TheWholeFileSystemAsCameraFolderIsScannedWhileTheWindowAnswers)
{
    BrowserEnvironment env;
    AssetCollection items, albums;
    items.add (makeItem (1, "/m/a.mov"));
    env.writeLibrary (items, albums);

    AssetBrowserComponent browser;
    // Scanning the root folder takes long enough to overlap the steps below.
    browser.setCameraFolder ("/");

    // Camera mode left before the clips arrive: they never show.
    browser.setMode (BrowserMode::camera);
    EXPECT_TRUE (browser.getCameraScanner().isPending());
    browser.setMode (BrowserMode::allMedia);
    // Leaving camera mode drops the pending result at once, but the worker may still run, so the
    // test waits for isScanning to end before checking that no clips arrived.
    EXPECT_FALSE (browser.getCameraScanner().isPending());
    ASSERT_TRUE (dispatchUntil ([&] { return ! browser.getCameraScanner().isScanning(); }));
    settle();
    EXPECT_EQ (browser.getCameraAssets().size(), 0);
    EXPECT_EQ (tileIds (browser), (std::vector<int> { 1 }));

    // The message thread answers while the scan runs, and the scan ends.
    browser.setMode (BrowserMode::camera);
    ASSERT_TRUE (browser.getCameraScanner().isPending());
    bool answered = false, answeredDuringScan = false;
    // Queued behind any other messages, this runs while the scan is still pending, which shows
    // that the message thread is not held by the scan.
    MessageManager::callAsync ([&]
    {
        answered = true;
        answeredDuringScan = browser.getCameraScanner().isPending();
    });
    ASSERT_TRUE (dispatchUntil ([&] { return answered; }));
    EXPECT_TRUE (answeredDuringScan);
    ASSERT_TRUE (cameraScanEnds (browser));
    EXPECT_EQ (browser.getGrid().getNumTiles(), browser.getCameraAssets().size());

    // A browser gone during a scan is not reached by its end.
    {
        AssetBrowserComponent gone;
        gone.setCameraFolder ("/");
        gone.setMode (BrowserMode::camera);
        // Destroyed with a scan pending. settle then lets any late message run, and that message
        // must not reach this browser.
        ASSERT_TRUE (gone.getCameraScanner().isPending());
    }
    settle();
}

TEST (AssetBrowser, DestroyedWhileItsWatcherSleeps)
{
    BrowserEnvironment env;
    TempFolder camera;
    camera.child ("a.mov").replaceWithText ("x");

    // Each round destroys the browser after a different amount of dispatch (0, 5, 10, 15 and 20
    // pumps), and odd rounds rename the clip just before, so the watcher has a change to post
    // around destruction.
    for (int round = 0; round < 5; ++round)
    {
        auto browser = std::make_unique<AssetBrowserComponent>();
        browser->setCameraFolder (camera.get().getFullPathName());
        browser->setMode (BrowserMode::camera);
        const auto firstWatch = browser->getCameraWatcher().getGeneration();
        EXPECT_TRUE (browser->getCameraWatcher().isWatching());
        browser->setMode (BrowserMode::allMedia);
        EXPECT_FALSE (browser->getCameraWatcher().isWatching());
        browser->setMode (BrowserMode::camera);   // a second watch replaces the first
        EXPECT_TRUE (browser->getCameraWatcher().isWatching());
        // Each new watch gets a higher generation than the one it replaces.
        EXPECT_GT (browser->getCameraWatcher().getGeneration(), firstWatch);
        ASSERT_TRUE (cameraScanEnds (*browser));
        EXPECT_EQ (browser->getCameraAssets().size(), 1);
        if (round % 2 == 1)
            camera.child ("a.mov").moveFileTo (camera.child ("b.mov"));
        browser.reset();
        ui_testing::pumpMessages (round * 5);
    }
    ui_testing::pumpMessages (50);
}

TEST (AssetBrowser, SwitchingModesDuringAThumbnailPassIsSafe)
{
    BrowserEnvironment env;
    TempFolder camera;
    // Eight copies of two real sample files, alternating .MOV and .M4A, so that thumbnails can
    // actually be made from them.
    for (int i = 0; i < 8; ++i)
    {
        const auto name = i % 2 ? String ("audio_aac.m4a") : String ("video_h264_aac.mov");
        ASSERT_TRUE (testing_support::mediaFile (name).copyFileTo (camera.child ("CLIP" + String (i) + (i % 2 ? ".M4A" : ".MOV"))));
    }

    AssetBrowserComponent browser;
    browser.setCameraFolder (camera.get().getFullPathName());

    // Each round stays in camera mode a little longer and odd rounds rescan. Rounds 0 and 3 leave
    // for albums and the others for all media, cutting the thumbnail pass at different points.
    for (int round = 0; round < 6; ++round)
    {
        browser.setMode (BrowserMode::camera);
        ui_testing::pumpMessages (20 * round);
        if (round % 2)
            browser.refresh();   // a rescan while the pass runs
        browser.setMode (round % 3 == 0 ? BrowserMode::albums : BrowserMode::allMedia);
    }

    // Left to finish: every clip gets a picture read from its own thumbnail.
    browser.setMode (BrowserMode::camera);
    auto& clips = browser.getCameraAssets();
    // An empty File means no thumbnail yet. The wait ends only when all eight clips have one.
    ASSERT_TRUE (dispatchUntil ([&]
    {
        for (int i = 0; i < clips.size(); ++i)
            if (clips.getAsset (i)->getThumbnailFile() == File())
                return false;
        return clips.size() == 8;
    }, std::chrono::milliseconds (120000)));

    for (int i = 0; i < browser.getGrid().getNumTiles(); ++i)
    {
        auto* tile = browser.getGrid().getTile (i);
        // Each tile must show the picture of the asset with its own id, so no image lands on
        // another clip's tile.
        EXPECT_TRUE (tile->getImage() == clips.findById (tile->getAssetId())->getThumbnailImage());
    }
}

TEST (AssetBrowser, TemporaryThumbnailsGoWithTheBrowserOnlyFromAnAbsoluteLibrary)
{
    BrowserEnvironment env;
    TempFolder workingFolder;
    const auto previous = File::getCurrentWorkingDirectory();
    // Relative paths resolve against the current folder, which is set here to a temporary one and
    // set back at the end.
    workingFolder.get().setAsCurrentWorkingDirectory();

    // A relative library path must never delete a folder under the current one.
    const auto relativeThumbs = workingFolder.child ("rel/TempThumbs");
    relativeThumbs.createDirectory();
    relativeThumbs.getChildFile ("keep.jpg").replaceWithText ("x");
    env.settings.values().setValue (SettingsKeys::libraryPath, "rel/");
    {
        AssetBrowserComponent browser;
    }
    // With the relative library path, the browser's destruction must leave this folder and file in
    // place.
    EXPECT_TRUE (relativeThumbs.getChildFile ("keep.jpg").existsAsFile());

    env.settings.values().setValue (SettingsKeys::libraryPath, env.library.getFullPathName() + "/");
    const auto thumbs = env.library.getChildFile ("TempThumbs");
    thumbs.createDirectory();
    thumbs.getChildFile ("old.jpg").replaceWithText ("x");
    // Whatever else the folder holds goes too, under any name.
    const auto inner = thumbs.getFullPathName().toStdString() + "/inner \xc3";
    ASSERT_EQ (::mkdir (inner.c_str(), 0700), 0);
    for (const auto& card : testing_support::cardNames())
    {
        EXPECT_TRUE (testing_support::createFile (thumbs.getFullPathName().toStdString() + "/" + card.name));
        EXPECT_TRUE (testing_support::createFile (inner + "/" + card.name));
    }
    {
        AssetBrowserComponent browser;
    }
    // With an absolute library path, the whole TempThumbs folder goes with the browser, nested
    // folder included.
    EXPECT_FALSE (thumbs.exists());
    previous.setAsCurrentWorkingDirectory();
}

TEST (AssetBrowser, LibraryProblemsAreToldAndAnUnreadableLibraryIsNeverSavedOver)
{
    {
        // A folder in the file's place: it cannot be read or moved aside.
        BrowserEnvironment env;
        // A folder named like the database: loading fails with one message. A later save is
        // refused with a second message, and the folder's contents stay.
        const auto file = env.library.getChildFile ("Assets.db");
        file.createDirectory();
        file.getChildFile ("inside").replaceWithText ("x");

        AssetBrowserComponent browser;
        EXPECT_EQ (env.messages.size(), 1);
        browser.getAllMedia().add (makeItem (5, "/m/x.mov"));
        browser.saveLibrary();
        EXPECT_EQ (env.messages.size(), 2);   // the refused save is told too
        EXPECT_TRUE (file.getChildFile ("inside").existsAsFile());
    }

    {
        // A damaged file: the user hears of it once; the readable items are
        // kept and, the original being kept aside, saving goes on.
        BrowserEnvironment env;
        AssetCollection items, albums;
        items.add (makeItem (1, "/m/a.mov"));
        items.add (makeItem (2, "/m/b.mov"));
        env.writeLibrary (items, albums);
        const auto file = env.library.getChildFile ("Assets.db");
        MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // Ten bytes are cut off, so only the last item is damaged. Item 1 is still read, the user
        // hears of it once, and the save adds no message.
        file.replaceWithData (bytes.getData(), bytes.getSize() - 10);   // cut off in the last item

        AssetBrowserComponent browser;
        EXPECT_EQ (env.messages.size(), 1);
        EXPECT_EQ (tileIds (browser), (std::vector<int> { 1 }));
        browser.saveLibrary();
        EXPECT_EQ (env.messages.size(), 1);
    }
}

TEST (AssetBrowser, StoredThumbnailPathsAreReadOnlyWhenSafe)
{
    BrowserEnvironment env;
    const auto thumbs = env.library.getChildFile ("Thumbnails");
    thumbs.createDirectory();
    TempFolder elsewhere;

    juce::Image red (juce::Image::RGB, 64, 36, true);
    red.clear (red.getBounds(), Colours::red);
    auto writeJpeg = [&red] (const File& f, size_t cut = 0)
    {
        MemoryOutputStream out;
        JPEGImageFormat().writeImageToStream (red, out);
        f.replaceWithData (out.getData(), out.getDataSize() - cut);
    };

    // Three stored thumbnails: a FIFO inside the library's Thumbnails folder, a valid JPEG outside
    // it, and a valid JPEG inside it. Only the last is drawn.
    const auto fifo = thumbs.getChildFile ("img1.jpg");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    writeJpeg (elsewhere.child ("img2.jpg"));
    writeJpeg (thumbs.getChildFile ("img3.jpg"));

    AssetCollection items, albums;
    items.add (makeItem (1, "/m/a.mov", 0, fifo.getFullPathName()));
    items.add (makeItem (2, "/m/b.mov", 0, elsewhere.child ("img2.jpg").getFullPathName()));
    items.add (makeItem (3, "/m/c.mov", 0, thumbs.getChildFile ("img3.jpg").getFullPathName()));
    env.writeLibrary (items, albums);

    // Should anything open the FIFO for reading on the message thread, this
    // lets it go after a while so the test fails instead of hanging.
    std::atomic<bool> done { false }, hadToRelease { false };
    std::thread guard ([&]
    {
        for (int i = 0; i < 2000 && ! done; ++i)
            Thread::sleep (10);
        if (! done)
        {
            hadToRelease = true;
            // Opening the write end without blocking releases a reader stuck opening the FIFO,
            // after about 20 seconds (2000 × 10 ms).
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
        }
    });

    {
        AssetBrowserComponent browser;
        // Set right after construction. If construction had blocked on the FIFO, the guard would
        // have released it and set hadToRelease.
        done = true;
        guard.join();
        EXPECT_FALSE (hadToRelease.load());

        auto& grid = browser.getGrid();
        ASSERT_EQ (grid.getNumTiles(), 3);
        // The picture arrives asynchronously, and a width of 64 marks the JPEG written above. The
        // red centre pixel confirms its content.
        ASSERT_TRUE (dispatchUntil ([&] { return grid.getTile (2)->getImage().getWidth() == 64; }));
        EXPECT_GT (grid.getTile (2)->getImage().getPixelAt (32, 18).getRed(), 200);
        EXPECT_EQ (grid.getTile (1)->getImage().getWidth(), 1024);   // outside the folder: the built-in picture
        EXPECT_EQ (grid.getTile (0)->getImage().getWidth(), 1024);   // no media file to make one from
    }
}

TEST (AssetBrowser, ACardWhoseNamesAreNotUtf8IsListedUnderTheirOwnBytesAndShownReadably)
{
    BrowserEnvironment env;
    TempFolder camera;
    const auto card = camera.get().getFullPathName().toStdString() + "/DCIM";
    ASSERT_EQ (::mkdir (card.c_str(), 0700), 0);

    MemoryBlock clip;
    ASSERT_TRUE (testing_support::mediaFile ("video_h264_aac.mov").loadFileAsData (clip));

    std::multiset<std::string> expectedPaths, expectedNames;
    for (const auto& odd : testing_support::oddNames())
    {
        const auto path = card + "/" + odd.stem + ".MOV";
        // fopen takes the path as raw bytes, so each odd stem reaches the file system unchanged.
        std::unique_ptr<FILE, int (*) (FILE*)> out (std::fopen (path.c_str(), "wb"), &std::fclose);
        ASSERT_NE (out, nullptr) << odd.what;
        ASSERT_EQ (std::fwrite (clip.getData(), 1, clip.getSize(), out.get()), clip.getSize());
        expectedPaths.insert (path);
        expectedNames.insert (odd.shown + ".MOV");
    }

    AssetBrowserComponent browser;
    browser.setCameraFolder (camera.get().getFullPathName());
    browser.setMode (BrowserMode::camera);
    ASSERT_TRUE (cameraScanEnds (browser));

    std::multiset<std::string> paths, names;
    for (const auto& name : tileNames (browser))
        names.insert (name.toStdString());
    auto& clips = browser.getCameraAssets();
    for (int i = 0; i < clips.size(); ++i)
        paths.insert (dynamic_cast<FileAsset&> (*clips.getAsset (i)).getFile().getFullPathName().toStdString());
    // Paths are compared as byte strings and must match exactly. Multisets are used because
    // several names may be shown alike.
    EXPECT_EQ (paths, expectedPaths);
    EXPECT_EQ (names, expectedNames);

    // The thumbnail pass reads every clip by its own bytes, each into a
    // picture of its own although several are shown alike.
    const auto withoutThumbnail = [&]
    {
        String missing;
        for (int i = 0; i < clips.size(); ++i)
            if (! clips.getAsset (i)->getThumbnailFile().existsAsFile())
                missing << clips.getAsset (i)->getName() << "\n";
        return missing;
    };
    EXPECT_TRUE (dispatchUntil ([&] { return withoutThumbnail().isEmpty(); }, std::chrono::milliseconds (120000))) << withoutThumbnail();
    std::set<String> thumbnails;
    for (int i = 0; i < clips.size(); ++i)
        thumbnails.insert (clips.getAsset (i)->getThumbnailFile().getFullPathName());
    // One distinct thumbnail file per clip, so no two clips share a picture even when their shown
    // names match.
    EXPECT_EQ (thumbnails.size(), expectedPaths.size());
}
