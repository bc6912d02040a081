// Start-up: from exec of the staged program to its window, showing the library
// screen with a library of many items, mapped on the display (as the X server
// reports it through xdotool), beside the ffmpeg tool starting and decoding
// one picture.
//
//   bench_startup [items=10000]
//
// Needs a display and a sound device: run it through
// tests/ui/editor/with-display.sh. Target: under 1 s with 10,000 items.
#include "../BenchSupport.h"

#include "core/Settings.h"
#include "library/AssetCollection.h"
#include "library/FileAsset.h"
#include "library/LibraryDatabase.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace juce;

namespace
{
    // The seconds are cast to 64 bits before multiplying, so the product cannot overflow. A
    // monotonic clock is used so that a wall-clock change during a run cannot shift the measured
    // start-up.
    int64 monotonicNanoseconds()
    {
        timespec now {};
        clock_gettime (CLOCK_MONOTONIC, &now);
        return (int64) now.tv_sec * 1000000000 + now.tv_nsec;
    }

    // Returns false when ffmpeg or the database save fails; otherwise returns whether the settings
    // file was written. Picture n, asset id n and the clip name CLIPnnnnn.MOV all share one
    // numbering that starts at 1.
    bool makeLibrary (const File& home, int items)
    {
        const auto library = home.getChildFile ("Documents/ARDVANE Corvela/Media");
        const auto thumbs = library.getChildFile ("Thumbnails");
        thumbs.createDirectory();

        // Thumbnail-sized pictures, made by the ffmpeg tool itself.
        const auto pattern = thumbs.getChildFile ("img%d.jpg").getFullPathName().toStdString();
        // Exactly `items` pictures are written, and numbering starts at 1, so img1.jpg belongs to
        // asset id 1 and the last picture belongs to the last id.
        if (! bench_support::runTool ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30",
                                        "-frames:v", std::to_string (items), "-q:v", "5", "-start_number", "1", pattern }))
            return false;

        AssetCollection allMedia, albums;
        for (int id = 1; id <= items; ++id)
        {
            ValueTree node ("Asset");
            node.setProperty ("id", id, nullptr);
            node.setProperty ("name", "CLIP" + String (id).paddedLeft ('0', 5) + ".MOV", nullptr);
            node.setProperty ("thumburl", thumbs.getChildFile ("img" + String (id) + ".jpg").getFullPathName(), nullptr);
            // Each asset gets its own import time, one millisecond apart, so no two items share
            // one. For example, id 3 gets 1600000000003.
            node.setProperty ("importms", (int64) 1600000000000 + id, nullptr);
            node.setProperty ("url", library.getChildFile ("CLIP" + String (id).paddedLeft ('0', 5) + ".MOV").getFullPathName(), nullptr);
            auto* item = new FileAsset();
            item->readFrom (node);
            allMedia.add (item);
        }

        String error;
        // No albums are added. The folder is given with a trailing slash, the same form the
        // settings file records as libraryPath.
        if (! LibraryDatabase::save (library.getFullPathName() + "/", allMedia, albums, error))
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            return false;
        }

        const auto settings = home.getChildFile (".config/Corvela/Corvela.settings");
        settings.getParentDirectory().createDirectory();
        // libraryPath names the folder that was just saved, so the started program opens this
        // library.
        return settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                         "  <VALUE name=\"language\" val=\"en\"/>\n"
                                         "  <VALUE name=\"libraryPath\" val=\"" + library.getFullPathName() + "/\"/>\n"
                                         "  <VALUE name=\"notifyNewApp\" val=\"0\"/>\n"
                                         "</PROPERTIES>\n");
    }

    // Whether the program's main window is mapped on the display now.
    bool windowShown()
    {
        // xdotool prints the ids of the windows it finds. Its standard output goes to /dev/null so
        // only the exit status, which runTool reports, decides the answer. The anchored pattern
        // matches only a window titled exactly Corvela.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        posix_spawn_file_actions_addopen (&quiet, 1, "/dev/null", O_WRONLY, 0);
        const bool shown = bench_support::runTool ({ "xdotool", "search", "--onlyvisible", "--name", "^Corvela$" }, &quiet);
        posix_spawn_file_actions_destroy (&quiet);
        return shown;
    }

    // Milliseconds from exec to the main window shown, or a negative value
    // when it did not appear.
    double measureOnce()
    {
        // posix_spawn needs a mutable argument vector, so the path is held in a std::string and
        // its data() is passed.
        std::string program = CORVELA_STAGE_DIR "/Corvela";
        char* argv[] = { program.data(), nullptr };

        // The clock is read before the spawn, so the process creation counts toward the start-up
        // time.
        const auto started = monotonicNanoseconds();
        pid_t pid = 0;
        if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
            return -1.0;

        int64 shownAt = -1;
        // Each poll costs one xdotool run, plus 2 ms when nothing is shown. The result is
        // therefore only as fine as one poll cycle, and giving up takes at least 6 s.
        for (int i = 0; i < 3000 && shownAt < 0; ++i)   // a guard against a hang
        {
            if (windowShown())
                shownAt = monotonicNanoseconds();
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        ::kill (pid, SIGTERM);
        int status = 0;
        waitpid (pid, &status, 0);

        // For example, 742,000,000 ns between spawn and sighting gives 742.0 ms.
        return shownAt < 0 ? -1.0 : (double) (shownAt - started) / 1.0e6;
    }
}

int main (int argc, char** argv)
{
    // A non-numeric argument makes atoi return 0, giving an empty library.
    const int items = argc > 1 ? std::atoi (argv[1]) : 10000;
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "needs a display and a sound device: run it through tests/ui/editor/with-display.sh\n");
        return 1;
    }

    // createTempFile only picks an unused name. The folder itself is made on the next line and
    // then serves as HOME.
    const auto home = File::createTempFile ("corvela-bench-startup");
    home.createDirectory();
    std::printf ("making a library of %d items ...\n", items);
    if (! makeLibrary (home, items))
    {
        std::fprintf (stderr, "the library could not be made\n");
        return 1;
    }

    const auto machineKey = home.getChildFile ("corvela.conf");
    machineKey.create();
    // These variables are set after the library is built. Each spawned program inherits them
    // through environ, so it reads the settings written under .config.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("CORVELA_REGISTRY_FILE", machineKey.getFullPathName().toRawUTF8(), 1);

    // This first run's time is discarded.
    measureOnce();   // the first start warms the file cache
    const double startupMs = bench_support::best (5, [] { return measureOnce(); });

    const double ffmpegMs = 1000.0 * bench_support::best (5, [&]
    {
        return bench_support::timeCommand ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30",
                                             "-frames:v", "1", "-f", "null", "-" });
    });

    home.deleteRecursively();

    if (startupMs < 0)
    {
        std::fprintf (stderr, "the program's window did not appear\n");
        return 1;
    }

    std::printf ("start-up to the library screen shown, %d items:   %8.1f ms (target < 1000 ms)%s\n",
                 items, startupMs, startupMs < 1000.0 ? "" : "  ** over target **");
    std::printf ("ffmpeg tool start and one picture:               %8.1f ms\n", ffmpegMs);
    // Exit status 2 marks a missed target, while 1 marks a setup failure or a window that never
    // appeared.
    return startupMs < 1000.0 ? 0 : 2;
}
