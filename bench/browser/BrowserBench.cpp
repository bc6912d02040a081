// The library screen for a library of 2,000 items whose thumbnails are JPEG
// files on disk: the grid built and its first screen painted, then the first
// screen with every picture read from disk, then every picture, beside the
// ffmpeg tool decoding the same 2,000 JPEG files.
//
// Usage: bench_browser [items] [width] [height]   (2000 items of 1280 x 720)

#include "../BenchSupport.h"

#include "core/Settings.h"
#include "library/AssetCollection.h"
#include "library/FileAsset.h"
#include "library/LibraryDatabase.h"
#include "library/LibraryIcons.h"
#include "library/ThumbnailFiles.h"
#include "ui/browser/AssetBrowserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace juce;
using bench_support::Clock;
using bench_support::secondsSince;

namespace
{
    constexpr double targetMs = 100.0;

    // Tiles the screen shows without scrolling.
    std::vector<AssetComponent*> visibleTiles (AssetBrowserComponent& browser)
    {
        std::vector<AssetComponent*> shown;
        auto& grid = browser.getGrid();
        const auto area = grid.getViewport().getViewArea();
        for (int i = 0; i < grid.getNumTiles(); ++i)
            if (grid.getTile (i)->getBounds().intersects (area))
                shown.push_back (grid.getTile (i));
        return shown;
    }

    bool showsBuiltInPicture (const AssetComponent& tile)
    {
        return tile.getImage() == LibraryIcons::videoAsset() || tile.getImage() == LibraryIcons::audioAsset();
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

    struct Run
    {
        double firstPaintMs = -1, firstScreenMs = -1, allMs = -1;
        int visible = 0;
    };

    Run measureOnce (int items, int width, int height, bool waitForAll)
    {
        Run run;
        const auto start = Clock::now();

        AssetBrowserComponent browser;
        browser.setBounds (0, 0, width, height);
        auto shot = browser.createComponentSnapshot (browser.getLocalBounds());
        run.firstPaintMs = secondsSince (start) * 1000.0;

        if (browser.getGrid().getNumTiles() != items)
        {
            std::fprintf (stderr, "the grid has %d tiles instead of %d\n", browser.getGrid().getNumTiles(), items);
            return {};
        }

        auto shown = visibleTiles (browser);
        run.visible = (int) shown.size();

        if (! pumpUntil ([&]
            {
                for (auto* tile : shown)
                    if (showsBuiltInPicture (*tile))
                        return false;
                return true;
            }, 60.0))
            return {};

        shot = browser.createComponentSnapshot (browser.getLocalBounds());
        run.firstScreenMs = secondsSince (start) * 1000.0;

        if (! waitForAll)
            return run;

        auto& allMedia = browser.getAllMedia();
        if (! pumpUntil ([&]
            {
                for (int i = 0; i < allMedia.size(); ++i)
                    if (allMedia.getAsset (i)->getThumbnailImage() == LibraryIcons::videoAsset())
                        return false;
                return true;
            }, 600.0))
            return {};

        run.allMs = secondsSince (start) * 1000.0;
        return run;
    }
}

int main (int argc, char** argv)
{
    const int items = argc > 1 ? std::atoi (argv[1]) : 2000;
    const int width = argc > 2 ? std::atoi (argv[2]) : 1280;
    const int height = argc > 3 ? std::atoi (argv[3]) : 720;

    ScopedJuceInitialiser_GUI gui;

    const auto home = File::createTempFile ("corvela-bench-browser");
    home.createDirectory();
    const auto library = home.getChildFile ("Library");
    const auto thumbs = library.getChildFile ("Thumbnails");
    thumbs.createDirectory();

    ApplicationProperties store;
    PropertiesFile::Options options;
    options.applicationName = "BrowserBench";
    options.folderName = home.getFullPathName();
    options.filenameSuffix = ".settings";
    store.setStorageParameters (options);
    appSettings = &store;
    store.getUserSettings()->setValue (SettingsKeys::libraryPath, library.getFullPathName() + "/");

    // Camera-sized pictures with some detail, made by the ffmpeg tool itself.
    std::printf ("making %d JPEG thumbnails of %d x %d ...\n", items, width, height);
    const auto pattern = thumbs.getChildFile ("img%d.jpg").getFullPathName().toStdString();
    if (! bench_support::runTool ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "testsrc2=size=" + std::to_string (width) + "x" + std::to_string (height) + ":rate=30",
                                    "-frames:v", std::to_string (items), "-q:v", "4", "-start_number", "1", pattern }))
    {
        std::fprintf (stderr, "ffmpeg could not make the thumbnails\n");
        return 1;
    }

    {
        AssetCollection allMedia, albums;
        for (int id = 1; id <= items; ++id)
        {
            ValueTree node ("Asset");
            node.setProperty ("id", id, nullptr);
            node.setProperty ("name", "CLIP" + String (id).paddedLeft ('0', 4) + ".MOV", nullptr);
            node.setProperty ("thumburl", thumbs.getChildFile ("img" + String (id) + ".jpg").getFullPathName(), nullptr);
            node.setProperty ("importms", (int64) 1600000000000 + id, nullptr);
            node.setProperty ("url", "/media/camera/CLIP" + String (id).paddedLeft ('0', 4) + ".MOV", nullptr);
            auto* item = new FileAsset();
            item->readFrom (node);
            allMedia.add (item);
        }
        String error;
        if (! LibraryDatabase::save (library.getFullPathName() + "/", allMedia, albums, error))
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            return 1;
        }
    }

    // The library screen below the main window's 41-pixel header.
    const int screenWidth = 1040, screenHeight = 600 - 41;
    Run best;
    const int runs = std::getenv ("BENCH_RUNS") != nullptr ? std::atoi (std::getenv ("BENCH_RUNS")) : 3;
    for (int i = 0; i < runs; ++i)
    {
        // The wait for every picture is measured once: it is long and the
        // same each time.
        const auto run = measureOnce (items, screenWidth, screenHeight, i == 0);
        if (run.firstScreenMs < 0 || (i == 0 && run.allMs < 0))
        {
            std::fprintf (stderr, "a run failed\n");
            return 1;
        }
        if (best.firstScreenMs < 0 || run.firstScreenMs < best.firstScreenMs)
            best = Run { run.firstPaintMs, run.firstScreenMs, i == 0 ? run.allMs : best.allMs, run.visible };
    }

    const double ffmpegSeconds = bench_support::best (3, [&]
    {
        return bench_support::timeCommand ({ "ffmpeg", "-v", "error", "-start_number", "1", "-i", pattern,
                                             "-f", "null", "-" });
    });

    // The library's own reader on one thread, for comparison with the tool;
    // the pictures are kept, as the library keeps them.
    const double readerSeconds = bench_support::best (3, [&]
    {
        std::vector<Image> kept;
        const auto start = Clock::now();
        for (int id = 1; id <= items; ++id)
        {
            kept.push_back (ThumbnailFiles::read (thumbs.getChildFile ("img" + String (id) + ".jpg")));
            if (! kept.back().isValid())
                return -1.0;
        }
        return secondsSince (start);
    });

    std::printf ("library of %d items, thumbnails %d x %d JPEG, screen %d x %d (%d tiles visible)\n",
                 items, width, height, screenWidth, screenHeight, best.visible);
    std::printf ("  grid built, first screen painted:            %8.1f ms   (target < %.0f ms)\n", best.firstPaintMs, targetMs);
    std::printf ("  first screen painted with its thumbnails:    %8.1f ms   (read by the browser's readers side by side)\n", best.firstScreenMs);
    std::printf ("  every thumbnail read from disk:              %8.1f ms\n", best.allMs);
    std::printf ("  the library's reader on the same files:      %8.1f ms   (one thread, scaled to at least %d pixels wide)\n",
                 readerSeconds * 1000.0, ThumbnailFiles::minDecodedWidth);
    std::printf ("  ffmpeg decoding the same %d JPEG files:    %8.1f ms\n", items, ffmpegSeconds * 1000.0);

    appSettings = nullptr;
    home.deleteRecursively();

    // The grid is built and painted at once, with the built-in pictures; the
    // thumbnails arrive from the updater's thread as they are read.
    const bool met = best.firstPaintMs >= 0 && best.firstPaintMs < targetMs;
    std::printf ("%s; first screen's pictures %s\n", met ? "target met" : "TARGET MISSED",
                 best.firstScreenMs < targetMs ? "within the target too" : "later than the target");
    return met ? 0 : 2;
}
