// Importing a camera's worth of clips from a RAM drive (tmpfs, which the
// import copies into the library) beside `cp -r` of the same folder. The
// import's time includes probing every clip and writing its thumbnail; the
// target is 1.2x of cp. Usage: bench_import [clips=200] [megabytes per clip=10]
#include "../BenchSupport.h"

#include "library/Importer.h"
#include "ui/dialogs/FileImporter.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

using namespace bench_support;

namespace
{
    /** The import on a plain worker, for machines without a display. */
    class HeadlessImport final : public juce::Thread
    {
    public:
        HeadlessImport (Importer& i, juce::StringArray p) : juce::Thread ("Importer"), importer (i), paths (std::move (p))
        {
            importer.setWorker (this);
        }
        ~HeadlessImport() override   { stopThread (-1); }
        void run() override
        {
            importer.importFiles (paths, [this] (const juce::String&) { ++announced; });
        }
        std::atomic<int> announced { 0 };

    private:
        Importer& importer;
        juce::StringArray paths;
    };

    juce::File makeClip (const juce::File& folder, int megabytes)
    {
        const auto clip = folder.getChildFile ("master.mov");
        // A high bit rate makes the size (the encoder gives about 2.2 MB a
        // second of this picture); 720p keeps the first picture cheap to
        // decode. The size reached is printed.
        const auto seconds = juce::String (juce::jmax (1, juce::roundToInt (megabytes / 2.2)));
        if (! runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                         "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=" + seconds.toStdString(),
                         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + seconds.toStdString(),
                         "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "40M", "-pix_fmt", "yuv420p",
                         "-c:a", "aac", "-shortest", clip.getFullPathName().toStdString() }))
            return {};
        return clip;
    }

    double timeImport (const juce::File& source, const juce::File& library, int& items, int& thumbnails)
    {
        VideoPlayer video;
        AudioPlayer audio;
        AssetCollection allMedia;
        Importer importer (video, audio, allMedia);
        importer.setLibraryFolder (library);

        juce::StringArray paths;
        for (const auto& f : source.findChildFiles (juce::File::findFiles, false, "*.mov"))
            paths.add (f.getFullPathName());
        paths.sort (false);

        const auto start = Clock::now();

        if (std::getenv ("DISPLAY") != nullptr)
        {
            // The busy window the user sees, its status line moving file by file.
            ImportPrompts::runWithProgress (importer, paths);
        }
        else
        {
            HeadlessImport worker (importer, paths);
            worker.startThread();
            while (worker.isThreadRunning())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        const double seconds = secondsSince (start);
        items = allMedia.size();
        thumbnails = 0;
        for (int i = 0; i < allMedia.size(); ++i)
            if (allMedia.getAsset (i)->getThumbnailFile().existsAsFile())
                ++thumbnails;
        return seconds;
    }
}

int main (int argc, char** argv)
{
    const int clips = argc > 1 ? std::atoi (argv[1]) : 200;
    const int megabytes = argc > 2 ? std::atoi (argv[2]) : 10;
    juce::ScopedJuceInitialiser_GUI juce;

    const auto ram = juce::File ("/dev/shm").getNonexistentChildFile ("corvela-import-bench", {}, false);
    const auto disk = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("corvela-import-bench", {}, false);
    const auto source = ram.getChildFile ("DCIM");
    source.createDirectory();
    disk.createDirectory();

    const auto master = makeClip (ram, megabytes);
    if (master == juce::File())
    {
        std::fprintf (stderr, "could not make the clip with ffmpeg\n");
        return 1;
    }
    for (int i = 0; i < clips; ++i)
        master.copyFileTo (source.getChildFile ("MOV_" + juce::String (i).paddedLeft ('0', 4) + ".mov"));
    master.deleteFile();

    const double totalMb = (double) clips * (double) source.getChildFile ("MOV_0000.mov").getSize() / (1024.0 * 1024.0);
    std::printf ("%d clips, %.0f MB on tmpfs, copied to %s\n", clips, totalMb, disk.getFullPathName().toRawUTF8());

    // The two take turns, each starting with nothing left to write back from
    // the one before (sync is not timed): a copy of 2 GB leaves the disk busy
    // for seconds, and whichever ran next would pay for it.
    int run = 0, items = 0, thumbnails = 0;
    double cp = -1.0, import = -1.0;
    const auto keepBest = [] (double& bestSoFar, double t) { if (t >= 0.0 && (bestSoFar < 0.0 || t < bestSoFar)) bestSoFar = t; };

    for (int round = 0; round < 3; ++round)
    {
        ::sync();
        const auto copied = disk.getChildFile ("cp" + juce::String (run++));
        keepBest (cp, timeCommand ({ "cp", "-r", source.getFullPathName().toStdString(), copied.getFullPathName().toStdString() }));
        copied.deleteRecursively();

        ::sync();
        const auto library = disk.getChildFile ("library" + juce::String (run++));
        const double t = timeImport (source, library, items, thumbnails);
        library.deleteRecursively();
        if (items != clips)
        {
            import = -1.0;
            break;
        }
        keepBest (import, t);
    }

    std::printf ("cp -r:   %7.3f s\n", cp);
    std::printf ("import:  %7.3f s  (%d items, %d thumbnails)  %.2fx cp\n", import, items, thumbnails, import / cp);

    ram.deleteRecursively();
    disk.deleteRecursively();
    return import > 0.0 ? 0 : 1;
}
