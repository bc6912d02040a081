// The library screen with large libraries: 1,000, 20,000 and 100,000 items,
// each with a real thumbnail file on disk as the program names them
// ("Thumbnails/img<id>.jpg"; a few distinct 1920 x 1080 JPEGs made by the
// ffmpeg tool, hard-linked under every id's name). The items' media files do
// not exist: the screen never opens them. Every item was imported within the
// last five days, so Recently Added lists all of them; there is one album per
// 100 items.
//
// For each size, in a process of its own: the peak memory of the process,
// the time to the first drawn screen (the grid built and painted) and to that
// screen with its pictures, each view switch (All Media -> Recently Added ->
// Albums -> All Media) until the grid is drawn and until its pictures show,
// a scroll by a page until its pictures show (the median and the slowest of
// a hundred pages from the top), a jump to places spread down to the end of
// the grid until their pictures show, the decoded pictures held afterwards,
// and the browser's destruction (quitting).
//
// Beside it, the ffmpeg tool decoding the same number of the screen's
// thumbnails, as a yardstick for the work a first screen needs.
//
// Usage: bench_browser [items...]   (default 1000 20000 100000)
//        bench_browser --make <library folder> <items>   (only makes a library)
// Targets at 20,000 items: peak memory under 1 GiB, each switch under 0.3 s.

#include "../BenchSupport.h"

#include "core/Settings.h"
#include "library/AlbumAsset.h"
#include "library/AssetCollection.h"
#include "library/FileAsset.h"
#include "library/LibraryDatabase.h"
#include "library/LibraryIcons.h"
#include "library/ThumbnailCache.h"
#include "library/ThumbnailFiles.h"
#include "ui/browser/AssetBrowserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace juce;
using bench_support::Clock;
using bench_support::secondsSince;

namespace
{
    constexpr int distinctPictures = 8;
    constexpr int screenWidth = 1040, screenHeight = 600 - 41;   // below the main window's header
    constexpr double switchTargetMs = 300.0;
    constexpr double memoryTargetMiB = 1024.0;
    constexpr int pagesScrolled = 100, jumps = 20;

    double peakMiB()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_maxrss / 1024.0;
    }

    bool makeLibrary (const File& library, int items)
    {
        const auto thumbs = library.getChildFile ("Thumbnails");
        const auto originals = library.getChildFile ("originals");
        thumbs.createDirectory();
        originals.createDirectory();

        // Camera-sized pictures with some detail, made by the ffmpeg tool.
        const auto pattern = originals.getChildFile ("p%d.jpg").getFullPathName().toStdString();
        if (! bench_support::runTool ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=1",
                                        "-frames:v", std::to_string (distinctPictures), "-q:v", "4",
                                        "-start_number", "0", pattern }))
            return false;

        const auto now = Time::currentTimeMillis();
        AssetCollection allMedia, albums;

        for (int id = 1; id <= items; ++id)
        {
            const auto thumb = thumbs.getChildFile ("img" + String (id) + ".jpg");
            const auto original = originals.getChildFile ("p" + String (id % distinctPictures) + ".jpg");
            if (::link (original.getFullPathName().toRawUTF8(), thumb.getFullPathName().toRawUTF8()) != 0)
                return false;

            ValueTree node ("Asset");
            node.setProperty ("id", id, nullptr);
            node.setProperty ("name", "CLIP" + String (id).paddedLeft ('0', 6) + ".MOV", nullptr);
            node.setProperty ("thumburl", thumb.getFullPathName(), nullptr);
            node.setProperty ("importms", now - 3600000 + id, nullptr);
            node.setProperty ("url", "/media/camera/DCIM/CLIP" + String (id).paddedLeft ('0', 6) + ".MOV", nullptr);
            auto* item = new FileAsset();
            item->readFrom (node);
            allMedia.add (item);
        }

        for (int a = 0; a < items / 100; ++a)
        {
            auto* album = new AlbumAsset ("Album " + String (a));
            for (int i = 0; i < 100; ++i)
                album->addId (a * 100 + i + 1);
            albums.add (album);
        }

        String error;
        if (! LibraryDatabase::save (library.getFullPathName() + "/", allMedia, albums, error))
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            return false;
        }
        return true;
    }

    bool showsBuiltInPicture (const AssetComponent& tile)
    {
        const auto image = tile.getImage();
        return image == LibraryIcons::videoAsset() || image == LibraryIcons::audioAsset();
    }

    std::vector<AssetComponent*> visibleTiles (GridComponent& grid)
    {
        // Only the tiles near the view are shown at all.
        std::vector<AssetComponent*> shown;
        const auto area = grid.getViewport().getViewArea();
        const auto near = grid.getTilesNearTheView();
        for (int i = near.getStart(); i < near.getEnd(); ++i)
            if (grid.getTile (i)->getBounds().intersects (area))
                shown.push_back (grid.getTile (i));
        return shown;
    }

    template <typename Condition>
    bool pumpUntil (Condition condition, double limitSeconds)
    {
        const auto start = Clock::now();
        while (! condition())
        {
            if (secondsSince (start) > limitSeconds)
                return false;
            MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        return true;
    }

    // Lets messages run until every tile on screen shows its own picture.
    bool picturesShown (AssetBrowserComponent& browser)
    {
        return pumpUntil ([&]
        {
            for (auto* tile : visibleTiles (browser.getGrid()))
                if (showsBuiltInPicture (*tile))
                    return false;
            return true;
        }, 120.0);
    }

    void paintNow (AssetBrowserComponent& browser)
    {
        auto shot = browser.createComponentSnapshot (browser.getLocalBounds());
        (void) shot;
    }

    struct Timing
    {
        double drawnMs = -1, picturesMs = -1;
    };

    template <typename Change>
    Timing measure (AssetBrowserComponent& browser, Change change)
    {
        Timing t;
        const auto start = Clock::now();
        change();
        paintNow (browser);
        t.drawnMs = secondsSince (start) * 1000.0;
        if (picturesShown (browser))
        {
            paintNow (browser);
            t.picturesMs = secondsSince (start) * 1000.0;
        }
        return t;
    }

    int runOne (int items)
    {
        ScopedJuceInitialiser_GUI gui;

        const auto home = File::createTempFile ("corvela-bench-screen");
        home.createDirectory();
        const auto library = home.getChildFile ("Library");

        ApplicationProperties store;
        PropertiesFile::Options options;
        options.applicationName = "LibraryScreenBench";
        options.folderName = home.getFullPathName();
        options.filenameSuffix = ".settings";
        store.setStorageParameters (options);
        appSettings = &store;
        store.getUserSettings()->setValue (SettingsKeys::libraryPath, library.getFullPathName() + "/");
        store.getUserSettings()->setValue (SettingsKeys::assetLibMode, BrowserMode::allMedia);

        if (! makeLibrary (library, items))
        {
            std::fprintf (stderr, "the library could not be made\n");
            home.deleteRecursively();
            return 1;
        }

        const double memoryBeforeMiB = peakMiB();
        bool ok = true;
        Timing start, toRecent, toAlbums, toAll;
        std::vector<double> pageMs, jumpMs;
        double quitMs = -1;
        int visible = 0, held = 0, bound = 0;

        {
            std::unique_ptr<AssetBrowserComponent> browser;
            // From the construction on: loading the library, building the grid.
            const auto constructed = Clock::now();
            browser = std::make_unique<AssetBrowserComponent>();
            browser->setBounds (0, 0, screenWidth, screenHeight);
            paintNow (*browser);
            start.drawnMs = secondsSince (constructed) * 1000.0;
            if (picturesShown (*browser))
            {
                paintNow (*browser);
                start.picturesMs = secondsSince (constructed) * 1000.0;
            }
            ok = ok && start.picturesMs >= 0 && browser->getGrid().getNumTiles() == items;
            visible = (int) visibleTiles (browser->getGrid()).size();

            toRecent = measure (*browser, [&] { browser->setMode (BrowserMode::recentlyAdded); });
            ok = ok && toRecent.picturesMs >= 0 && browser->getGrid().getNumTiles() == items;
            toAlbums = measure (*browser, [&] { browser->setMode (BrowserMode::albums); });
            ok = ok && toAlbums.drawnMs >= 0 && browser->getGrid().getNumTiles() == items / 100;
            toAll = measure (*browser, [&] { browser->setMode (BrowserMode::allMedia); });
            ok = ok && toAll.picturesMs >= 0 && browser->getGrid().getNumTiles() == items;

            auto& grid = browser->getGrid();
            auto& viewport = grid.getViewport();
            const int page = viewport.getViewHeight();
            // Where the last tiles show (the content may reach further).
            const int bottom = grid.getTile (grid.getNumTiles() - 1)->getBottom() - page;

            // A hundred pages down from the top, each waited for.
            viewport.setViewPosition (0, 0);
            for (int y = page; ok && y <= bottom && (int) pageMs.size() < pagesScrolled; y += page)
            {
                const auto t = measure (*browser, [&] { viewport.setViewPosition (0, y); });
                ok = t.picturesMs >= 0;
                pageMs.push_back (t.picturesMs);
            }

            // Jumps to places spread over the whole grid, down to its end.
            for (int i = 1; ok && i <= jumps; ++i)
            {
                const int y = (int) ((juce::int64) bottom * i / jumps);
                const auto t = measure (*browser, [&] { viewport.setViewPosition (0, y); });
                ok = t.picturesMs >= 0;
                jumpMs.push_back (t.picturesMs);
            }

            // Once the tiles around the view have theirs too.
            ok = pumpUntil ([&] { return ! grid.getPictureLoader().isBusy(); }, 120.0);
            held = ThumbnailFiles::getNumPicturesHeld();
            bound = ThumbnailCache::shared().getCapacity();

            const auto quitStart = Clock::now();
            browser.reset();
            quitMs = secondsSince (quitStart) * 1000.0;
        }

        const double peak = peakMiB();
        appSettings = nullptr;
        home.deleteRecursively();

        if (! ok || pageMs.empty() || jumpMs.empty())
        {
            std::fprintf (stderr, "%d items: a step did not finish\n", items);
            return 1;
        }

        std::sort (pageMs.begin(), pageMs.end());
        std::sort (jumpMs.begin(), jumpMs.end());
        const auto row = [] (const char* what, const Timing& t)
        {
            std::printf ("  %-40s %9.1f ms drawn, %9.1f ms with its pictures\n", what, t.drawnMs, t.picturesMs);
        };

        std::printf ("%d items (%d tiles on a %d x %d screen)\n", items, visible, screenWidth, screenHeight);
        std::printf ("  peak memory                              %9.1f MiB (%.1f MiB before the screen)%s\n", peak, memoryBeforeMiB,
                     items == 20000 && peak >= memoryTargetMiB ? "  ** over target **" : "");
        row ("first screen", start);
        row ("All Media -> Recently Added", toRecent);
        row ("Recently Added -> Albums", toAlbums);
        row ("Albums -> All Media", toAll);
        std::printf ("  scroll by a page, with its pictures      %9.1f ms median, %9.1f ms slowest (%d pages from the top)\n",
                     pageMs[pageMs.size() / 2], pageMs.back(), (int) pageMs.size());
        std::printf ("  a jump anywhere, with its pictures       %9.1f ms median, %9.1f ms slowest (%d jumps down to the end)\n",
                     jumpMs[jumpMs.size() / 2], jumpMs.back(), (int) jumpMs.size());
        std::printf ("  decoded pictures held at the end         %9d      (the cache's bound %d)\n", held, bound);
        std::printf ("  quitting (the screen destroyed)          %9.1f ms\n", quitMs);

        const bool switchesMet = std::max ({ toRecent.drawnMs, toAlbums.drawnMs, toAll.drawnMs }) < switchTargetMs;
        if (items == 20000)
            std::printf ("  targets: memory %s, switches %s\n", peak < memoryTargetMiB ? "met" : "MISSED",
                         switchesMet ? "met" : "MISSED");
        return items == 20000 && (peak >= memoryTargetMiB || ! switchesMet) ? 2 : 0;
    }

    // The ffmpeg tool decoding as many 1920 x 1080 JPEGs as one screen shows.
    double ffmpegScreenMs (int pictures)
    {
        const auto folder = File::createTempFile ("corvela-bench-ffmpeg");
        folder.createDirectory();
        const auto pattern = folder.getChildFile ("p%d.jpg").getFullPathName().toStdString();
        double ms = -1;
        if (bench_support::runTool ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=1",
                                      "-frames:v", std::to_string (pictures), "-q:v", "4", "-start_number", "1", pattern }))
            ms = 1000.0 * bench_support::best (3, [&]
            {
                return bench_support::timeCommand ({ "ffmpeg", "-v", "error", "-start_number", "1", "-i", pattern,
                                                     "-f", "null", "-" });
            });
        folder.deleteRecursively();
        return ms;
    }
}

int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "--one")
        return runOne (std::atoi (argv[2]));

    // A library folder to try the program with: bench_browser --make <folder> <items>
    if (argc == 4 && std::string (argv[1]) == "--make")
    {
        ScopedJuceInitialiser_GUI gui;
        return makeLibrary (File (argv[2]), std::atoi (argv[3])) ? 0 : 1;
    }

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back (std::atoi (argv[i]));
    if (sizes.empty())
        sizes = { 1000, 20000, 100000 };

    // Each size in a process of its own, so that each peak is its own.
    int result = 0;
    for (const int items : sizes)
    {
        std::fflush (stdout);
        const auto status = bench_support::runTool ({ argv[0], "--one", std::to_string (items) });
        if (! status)
            result = 2;
    }

    std::printf ("ffmpeg decoding a screen's 48 pictures (1920 x 1080 JPEG): %.1f ms\n", ffmpegScreenMs (48));
    return result;
}
