// The video player beside the ffmpeg tool on the same 1080p H.264 clip:
// decoding with pictures scaled to a view size and sound resampled to stereo
// float, seeking, stepping backwards, and the sustained picture rate that fast
// play needs. Runs alternate, medians are compared.
#include "engine/video/VideoPlayer.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int viewWidth = 960, viewHeight = 540;
    constexpr double deviceRate = 44100.0;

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

    juce::File makeClip (const juce::File& folder)
    {
        const auto clip = folder.getChildFile ("bench_1080p_gop30.mov");
        if (clip.existsAsFile())
            return clip;
        folder.createDirectory();
        const auto temp = folder.getChildFile ("tmp.bench_1080p_gop30.mov");
        std::printf ("Generating %s ...\n", clip.getFullPathName().toRawUTF8());
        const auto run = runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                    "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10",
                                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10",
                                    "-ac", "2", "-c:v", "libx264", "-preset", "veryfast", "-g", "30",
                                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", temp.getFullPathName() });
        if (! run.ok || ! temp.moveFileTo (clip))
        {
            std::fprintf (stderr, "could not make the clip: %s\n", run.output.toRawUTF8());
            return {};
        }
        return clip;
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
        player.setOfflineRender (true);   // sound is mixed out whatever the playing state

        juce::AudioBuffer<float> block (2, 1024);
        int pictures = 0;
        for (;;)
        {
            const bool added = player.fillQueues();
            while (player.getQueuedPictureCount() > 0)
            {
                player.stepForward();
                if (player.getFrameForDisplay())
                    ++pictures;
            }
            while (player.getQueuedSoundCount() > 1)
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 1024));
            if (! added && player.getQueuedPictureCount() == 0)
                break;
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
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = argc > 1 ? juce::File (juce::String (argv[1]))
                                 : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvela-bench");
    const auto clip = makeClip (folder);
    if (! clip.existsAsFile())
        return 1;

    // "--player-only": the player's decode alone, for a profiler.
    if (argc > 2 && juce::String (argv[2]) == "--player-only")
    {
        for (int i = 0; i < 3; ++i)
            std::printf ("player %.3f s\n", decodeThroughPlayer (clip).first);
        return 0;
    }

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
    VideoPlayer player;
    if (! player.open (clip, nullptr))
        return 1;
    player.setOutputSize (viewWidth, viewHeight, 1.0);
    player.prepareToPlay (1024, deviceRate);

    std::vector<double> seekOurs, seekTool, backOurs;
    for (const double t : { 1.5, 4.2, 7.7, 2.9, 8.95, 5.5, 0.7 })
    {
        auto start = Clock::now();
        player.setPosition (t);
        const bool landed = (bool) player.getFrameForDisplay();
        seekOurs.push_back (secondsSince (start));

        start = Clock::now();
        player.stepBackward();
        player.getFrameForDisplay();
        backOurs.push_back (secondsSince (start));

        const auto tool = runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                     "-ss", juce::String (t, 3), "-i", clip.getFullPathName(),
                                     "-frames:v", "1", "-f", "null", "-" });
        seekTool.push_back (tool.seconds);
        if (! landed || ! tool.ok)
            std::fprintf (stderr, "seek to %.2f did not land\n", t);
    }
    std::printf ("seek 1080p GOP 30 (median of %zu)\n", seekOurs.size());
    std::printf ("  player setPosition %.1f ms, stepBackward %.1f ms\n", median (seekOurs) * 1000, median (backOurs) * 1000);
    std::printf ("  ffmpeg -ss T -frames:v 1 %.1f ms (a whole process: start-up included)\n", median (seekTool) * 1000);
    return 0;
}
