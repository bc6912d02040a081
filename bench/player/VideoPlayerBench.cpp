// The video player beside the ffmpeg tool on the same 1080p H.264 clip:
// decoding with pictures scaled to a view size and sound resampled to stereo
// float, and the sustained picture rate that fast play needs. Runs alternate,
// medians are compared. Then seeking and stepping backwards on that clip and
// on a 4K HEVC 10-bit clip with a key picture every 2 s, as a camera records
// it: how long the call holds its caller, how long until the picture lands,
// and the time from opening to the first picture beside ffmpeg's time to its
// first decoded picture. First of all the peak memory of playing each clip at
// its own size, in a process of its own, beside ffmpeg's decoding the same clip.
#include "engine/video/VideoPlayer.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int viewWidth = 960, viewHeight = 540;
    constexpr double deviceRate = 44100.0;
    constexpr const char* clip4k = "bench_2160p_gop30.mov";
    constexpr const char* cameraClip = "bench_2160p_hevc10_gop60.mov";

    double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }

    struct ToolRun
    {
        bool ok = false;
        double seconds = 0.0;
        juce::String output;
    };

    ToolRun runTool (const juce::StringArray& args)
    {
        ToolRun run;
        juce::ChildProcess process;
        const auto start = Clock::now();
        if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (-1);
        run.seconds = secondsSince (start);
        run.ok = process.getExitCode() == 0;
        return run;
    }

    juce::File makeClip (const juce::File& folder, const char* name, const char* size, const char* seconds)
    {
        const auto clip = folder.getChildFile (name);
        if (clip.existsAsFile())
            return clip;
        folder.createDirectory();
        const auto temp = folder.getChildFile (juce::String ("tmp.") + name);
        std::printf ("Generating %s ...\n", clip.getFullPathName().toRawUTF8());
        const auto run = runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                    "-f", "lavfi", "-i", juce::String ("testsrc2=size=") + size + ":rate=30:duration=" + seconds,
                                    "-f", "lavfi", "-i", juce::String ("sine=frequency=440:sample_rate=48000:duration=") + seconds,
                                    "-ac", "2", "-c:v", "libx264", "-preset", "veryfast", "-g", "30",
                                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", temp.getFullPathName() });
        if (! run.ok || ! temp.moveFileTo (clip))
        {
            std::fprintf (stderr, "could not make the clip: %s\n", run.output.toRawUTF8());
            return {};
        }
        return clip;
    }

    juce::File makeCameraClip (const juce::File& folder)
    {
        const auto clip = folder.getChildFile (cameraClip);
        if (clip.existsAsFile())
            return clip;
        folder.createDirectory();
        const auto temp = folder.getChildFile (juce::String ("tmp.") + cameraClip);
        std::printf ("Generating %s ...\n", clip.getFullPathName().toRawUTF8());
        const auto run = runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                    "-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=8",
                                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=8",
                                    "-ac", "2", "-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le",
                                    "-x265-params", "keyint=60:min-keyint=60:log-level=error", "-tag:v", "hvc1",
                                    "-c:a", "aac", "-shortest", temp.getFullPathName() });
        if (! run.ok || ! temp.moveFileTo (clip))
        {
            std::fprintf (stderr, "could not make the camera clip: %s\n", run.output.toRawUTF8());
            return {};
        }
        return clip;
    }

    /** Waits (polling as the view does) until the player's move has landed
        and its picture is the one to draw; false after a guard against a hang. */
    bool waitForLandedPicture (VideoPlayer& player)
    {
        const auto guard = Clock::now() + std::chrono::seconds (30);
        while (Clock::now() < guard)
        {
            if (! player.isMoving() && player.getFrameForDisplay())
                return true;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        return false;
    }

    /** Seeks and steps back on an open player: the time each call holds the
        caller and the time until its picture lands (medians, ms). */
    void reportSeeks (VideoPlayer& player, const juce::File& clip, const char* title, std::initializer_list<double> times)
    {
        std::vector<double> seekCall, seekLanded, backCall, backLanded, seekTool;
        for (const double t : times)
        {
            auto start = Clock::now();
            player.setPosition (t);
            seekCall.push_back (secondsSince (start));
            const bool landed = waitForLandedPicture (player);
            seekLanded.push_back (secondsSince (start));

            start = Clock::now();
            player.stepBackward();
            backCall.push_back (secondsSince (start));
            waitForLandedPicture (player);
            backLanded.push_back (secondsSince (start));

            const auto tool = runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                         "-ss", juce::String (t, 3), "-i", clip.getFullPathName(),
                                         "-frames:v", "1", "-f", "null", "-" });
            seekTool.push_back (tool.seconds);
            if (! landed || ! tool.ok)
                std::fprintf (stderr, "seek to %.2f did not land\n", t);
        }
        const double seekReturn = median (seekCall) * 1000, backReturn = median (backCall) * 1000;
        std::printf ("%s (median of %zu)\n", title, seekCall.size());
        std::printf ("  setPosition returns in %.2f ms, its picture lands after %.1f ms\n", seekReturn, median (seekLanded) * 1000);
        std::printf ("  stepBackward returns in %.2f ms, its picture lands after %.1f ms\n", backReturn, median (backLanded) * 1000);
        std::printf ("  ffmpeg -ss T -frames:v 1 %.1f ms (a whole process: start-up included)\n", median (seekTool) * 1000);
        std::printf ("  calls return within 5 ms: %s\n", seekReturn <= 5.0 && backReturn <= 5.0 ? "met" : "NOT met");
    }

    /** From the call to open until the first picture is there to draw, beside
        ffmpeg's time to its first decoded picture (medians of alternate runs). */
    void reportOpening (const juce::File& clip)
    {
        std::vector<double> ours, theirs, returns;
        for (int i = 0; i < 4; ++i)
        {
            VideoPlayer player;
            const auto start = Clock::now();
            if (! player.open (clip, nullptr))
                return;
            returns.push_back (secondsSince (start));
            player.setOutputSize (viewWidth, viewHeight, 1.0);
            if (! waitForLandedPicture (player))
                std::fprintf (stderr, "no first picture\n");
            ours.push_back (secondsSince (start));

            const auto tool = runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                         "-i", clip.getFullPathName(), "-frames:v", "1", "-f", "null", "-" });
            theirs.push_back (tool.seconds);
        }
        std::printf ("  open returns after %.0f ms on the calling thread\n", median (returns) * 1000);
        std::printf ("  open to the first picture %.0f ms; ffmpeg to its first decoded picture %.0f ms: %s\n",
                     median (ours) * 1000, median (theirs) * 1000, median (ours) <= median (theirs) ? "met" : "NOT met");
    }

    /** Decodes the whole clip through the player; returns seconds and pictures. */
    std::pair<double, int> decodeThroughPlayer (const juce::File& clip)
    {
        VideoPlayer player;
        std::string error;
        const auto start = Clock::now();
        if (! player.open (clip, &error))
        {
            std::fprintf (stderr, "open failed: %s\n", error.c_str());
            return { 0.0, 0 };
        }
        player.setOutputSize (viewWidth, viewHeight, 1.0);
        player.prepareToPlay (1024, deviceRate);

        // Played as the device and the view pull, as fast as the decoding
        // allows: every block of sound is mixed, and every picture shown, as
        // a block is shorter than a picture. (A render's view shows nothing.)
        juce::AudioBuffer<float> block (2, 1024);
        int pictures = 0;
        int64_t lastShown = -1;
        player.play();
        while (player.isPlaying())
        {
            player.fillQueues();
            block.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 1024));
            const auto frame = player.getFrameForDisplay();
            if (frame && frame->timestamp != lastShown)
            {
                ++pictures;
                lastShown = frame->timestamp;
            }
        }
        return { secondsSince (start), pictures };
    }

    ToolRun decodeThroughTool (const juce::File& clip)
    {
        return runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-benchmark", "-i", clip.getFullPathName(),
                          "-vf", juce::String ("scale=") + juce::String (viewWidth) + ":" + juce::String (viewHeight)
                                     + ":flags=neighbor,format=bgra",
                          "-af", "aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo",
                          "-f", "null", "-" });
    }

    long toolPeakKb (const juce::String& output)
    {
        const auto at = output.indexOf ("maxrss=");
        return at < 0 ? 0 : output.substring (at + 7).getLargeIntValue();
    }

    long ownPeakKb()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    /** Bytes of the pictures the player's pool holds now (lent out or free). */
    int64_t poolBytes (const FrameFactory& pool)
    {
        return (int64_t) (pool.getUsedCount() + pool.getFreeCount()) * FrameFactory::bytesPerPicture (pool.getWidth(), pool.getHeight());
    }

    /** Plays the clip at its own picture size to its end, as the pump, the
        device and the view would (the queues topped up, a block of sound, the
        picture for the clock), and prints the peak picture bytes and this
        process's peak RSS. */
    int playForPeakMemory (const juce::File& clip)
    {
        VideoPlayer player;
        std::string error;
        if (! player.open (clip, &error))
        {
            std::fprintf (stderr, "open failed: %s\n", error.c_str());
            return 1;
        }
        // Live play, not a render: a render's clock is not the screen's, so
        // the view would show nothing and the pictures would pile up.
        player.prepareToPlay (1024, deviceRate);
        const auto pool = player.getPicturePool();

        int64_t peakBytes = 0;
        int peakQueued = 0, shown = 0;
        int64_t lastShown = -1;
        juce::AudioBuffer<float> block (2, 1024);
        player.play();
        while (player.isPlaying())
        {
            player.fillQueues();
            peakBytes = std::max (peakBytes, poolBytes (*pool));
            peakQueued = std::max (peakQueued, player.getQueuedPictureCount());
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 1024));
            const auto frame = player.getFrameForDisplay();
            if (frame && frame->timestamp != lastShown)
            {
                ++shown;
                lastShown = frame->timestamp;
            }
            peakBytes = std::max (peakBytes, poolBytes (*pool));
            peakQueued = std::max (peakQueued, player.getQueuedPictureCount());
        }
        std::printf ("peak %lld %d %d %d %ld\n", (long long) peakBytes, peakQueued, pool->getCapacity(), shown, ownPeakKb());
        return 0;
    }

    /** Plays the clip in a process of its own beside ffmpeg's decoding it to
        BGRA, and prints both peaks and their ratio against the target. */
    void reportPeakMemory (const juce::File& clip, const char* name, double targetRatio)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto ours = runTool ({ self.getFullPathName(), clip.getParentDirectory().getFullPathName(), "--peak", clip.getFileName() });
        const auto tool = runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-benchmark", "-i", clip.getFullPathName(),
                                     "-vf", "format=bgra",
                                     "-af", "aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo",
                                     "-f", "null", "-" });
        const auto line = ours.output.fromFirstOccurrenceOf ("peak ", false, false).upToFirstOccurrenceOf ("\n", false, false);
        const auto values = juce::StringArray::fromTokens (line, " ", "");
        if (! ours.ok || ! tool.ok || values.size() < 5)
        {
            std::fprintf (stderr, "%s run failed: %s %s\n", name, ours.output.toRawUTF8(), tool.output.getLastCharacters (400).toRawUTF8());
            return;
        }
        const double pictureMiB = (double) values[0].getLargeIntValue() / (1024.0 * 1024.0);
        const double ourPeakMiB = (double) values[4].getLargeIntValue() / 1024.0;
        const double toolPeakMiB = (double) toolPeakKb (tool.output) / 1024.0;
        const double ratio = ourPeakMiB / toolPeakMiB;
        std::printf ("play %s at its own size to the end (%s pictures shown)\n", name, values[3].toRawUTF8());
        std::printf ("  player  peak RSS %.0f MiB (process of its own), pictures at peak %.0f MiB (%s queued at most, pool of %s)\n",
                     ourPeakMiB, pictureMiB, values[1].toRawUTF8(), values[2].toRawUTF8());
        std::printf ("  ffmpeg  decode to BGRA + stereo float   peak RSS %.0f MiB\n", toolPeakMiB);
        std::printf ("  ratio player/ffmpeg %.2f (target <= %.1f): %s\n", ratio, targetRatio, ratio <= targetRatio ? "met" : "NOT met");
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = argc > 1 ? juce::File (juce::String (argv[1]))
                                 : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvela-bench");
    // "--peak <clip>": one playback alone, so that its peak RSS is its own.
    if (argc > 3 && juce::String (argv[2]) == "--peak")
        return playForPeakMemory (folder.getChildFile (juce::String (argv[3])));

    // "--seeking": seeks and backward steps on the camera clip alone.
    if (argc > 2 && juce::String (argv[2]) == "--seeking")
    {
        VideoPlayer player;
        if (! player.open (folder.getChildFile (cameraClip), nullptr))
            return 1;
        player.setOutputSize (viewWidth, viewHeight, 1.0);
        player.prepareToPlay (1024, deviceRate);
        reportSeeks (player, folder.getChildFile (cameraClip), "seek 4K HEVC 10-bit GOP 60", { 1.9, 5.1, 3.7, 7.5, 0.9 });
        return 0;
    }

    // "--opening": the time from opening the camera clip to its first picture alone.
    if (argc > 2 && juce::String (argv[2]) == "--opening")
    {
        std::printf ("open 4K HEVC 10-bit GOP 60\n");
        reportOpening (folder.getChildFile (cameraClip));
        return 0;
    }

    const auto clip = makeClip (folder, "bench_1080p_gop30.mov", "1920x1080", "10");
    const auto camera = makeCameraClip (folder);
    const auto big = makeClip (folder, clip4k, "3840x2160", "5");
    if (! clip.existsAsFile() || ! camera.existsAsFile() || ! big.existsAsFile())
        return 1;

    // "--player-only": the player's decode alone, for a profiler.
    if (argc > 2 && juce::String (argv[2]) == "--player-only")
    {
        for (int i = 0; i < 3; ++i)
            std::printf ("player %.3f s\n", decodeThroughPlayer (clip).first);
        return 0;
    }

    // Memory first, while this process is small: a child's peak RSS counts
    // from its parent's size when it was started.
    reportPeakMemory (clip, "1080p H.264", 1.5);
    reportPeakMemory (big, "4K H.264", 1.3);
    reportPeakMemory (camera, "4K HEVC 10-bit", 1.3);

    // Decoding: alternate runs, first ones as warm-up.
    std::vector<double> ours, theirs;
    int pictures = 0;
    long toolPeak = 0;
    for (int i = 0; i < 6; ++i)
    {
        const auto [seconds, count] = decodeThroughPlayer (clip);
        const auto tool = decodeThroughTool (clip);
        if (! tool.ok || count == 0)
        {
            std::fprintf (stderr, "decode run failed: %s\n", tool.output.getLastCharacters (400).toRawUTF8());
            return 1;
        }
        if (i == 0)
            continue;
        ours.push_back (seconds);
        theirs.push_back (tool.seconds);
        pictures = count;
        toolPeak = std::max (toolPeak, toolPeakKb (tool.output));
    }
    const double ratio = median (ours) / median (theirs);
    std::printf ("decode 1080p -> %dx%d BGRA + stereo float %g Hz (%d pictures)\n", viewWidth, viewHeight, deviceRate, pictures);
    std::printf ("  player  median %.3f s   peak RSS %ld MiB (whole bench process)\n", median (ours), ownPeakKb() / 1024);
    std::printf ("  ffmpeg  median %.3f s   peak RSS %ld MiB\n", median (theirs), toolPeak / 1024);
    std::printf ("  ratio player/ffmpeg %.2f (target <= 1.10): %s\n", ratio, ratio <= 1.10 ? "met" : "NOT met");
    const double rate = pictures / median (ours);
    std::printf ("  sustained picture rate %.0f/s = %.1fx the clip's 30/s (fast play needs 4x): %s\n",
                 rate, rate / 30.0, rate >= 120.0 ? "met" : "NOT met");

    // Seeking and stepping back, against ffmpeg landing on one picture.
    {
        VideoPlayer player;
        if (! player.open (clip, nullptr))
            return 1;
        player.setOutputSize (viewWidth, viewHeight, 1.0);
        player.prepareToPlay (1024, deviceRate);
        reportSeeks (player, clip, "seek 1080p H.264 GOP 30", { 1.5, 4.2, 7.7, 2.9, 8.95, 5.5, 0.7 });
    }

    {
        VideoPlayer player;
        if (! player.open (camera, nullptr))
            return 1;
        player.setOutputSize (viewWidth, viewHeight, 1.0);
        player.prepareToPlay (1024, deviceRate);
        reportSeeks (player, camera, "seek 4K HEVC 10-bit GOP 60", { 1.9, 5.1, 3.7, 7.5, 0.9 });
        reportOpening (camera);
    }

    return 0;
}
