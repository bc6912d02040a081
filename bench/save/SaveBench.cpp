// Saving a trimmed 60 s 1080p clip, beside the physical limit (cp of the file)
// and the ffmpeg command a user would type for the same cut, in one run: once
// a clip without reordered pictures, once one with B-frames (a key picture
// every 30), as most cameras record.
//
// Without effects: our save (the trimmed sound rendered anew, the pictures
// copied and ended exactly at the trim end) against "ffmpeg -ss 5 -i clip
// -t 50 -c copy", which is not exact (its cut of the B-frame clip ends with
// pictures from past the end). Target: within 2.0x, no slower than the
// inexact save that came before (2.0x to 2.6x); the tool's own mux of the
// copied pictures with a second input, the new sound, takes 1.2x to 1.4x of
// its one-input copy, and a save syncs its file to the disk before it
// replaces anything. With the Room reverb and Full Scale normalisation:
// against ffmpeg copying the picture and running an echo and a limiter over
// the sound into PCM. Target: within 1.3x. No picture is encoded anew. Ours
// and ffmpeg take turns, best of five each; exit status 1 when a target is
// missed or something fails.

#include "../BenchSupport.h"
#include "engine/AudioPlayer.h"
#include "engine/EffectHost.h"
#include "engine/VideoPlayer.h"
#include "engine/save/FfmpegCut.h"
#include "engine/save/SaveJob.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
using namespace bench_support;

constexpr double trimStart = 5.0, trimEnd = 55.0;

bool useStagedInstall (const std::string& folder)
{
    const std::string registry = folder + "/registry.conf";
    std::ofstream out (registry);
    out << "InstallPath=" << CORVELA_STAGE_DIR << "\n";
    out.close();
    return out && ::setenv ("CORVELA_REGISTRY_FILE", registry.c_str(), 1) == 0;
}

/** The players and the chain, wired as the main content wires them. */
struct Rig
{
    AudioPlayer audio;
    VideoPlayer video;
    EffectHost effects;
    std::atomic<bool> audioEnabled { true };

    SaveRig saveRig()
    {
        SaveRig rig;
        rig.player = &video;
        rig.videoPlayer = &video;
        rig.effectHost = &effects;
        rig.audioEnabled = &audioEnabled;
        rig.prepareToPlay = [this] (int block, double rate)
        {
            audio.prepareToPlay (block, rate);
            video.prepareToPlay (block, rate);
            effects.prepareToPlay (rate, block);
        };
        rig.releaseResources = [this] { audio.releaseResources(); video.releaseResources(); effects.release(); };
        rig.deviceSetup = [] { return SaveRig::DeviceSetup { 48000.0, 512 }; };
        rig.ffmpegPath = "/usr/bin/ffmpeg";
        return rig;
    }
};

double timeRender (Rig& rig, const std::string& destination, NormalizeMode mode)
{
    const auto start = Clock::now();
    const auto result = SaveJob (rig.saveRig()).renderToWav (juce::File (destination), mode);
    return result.saved ? secondsSince (start) : -1.0;
}

double timeCut (const std::string& clip, const std::string& sound, const std::string& destination)
{
    CutRequest cut;
    cut.ffmpegPath = "/usr/bin/ffmpeg";
    cut.source = clip;
    cut.soundFile = sound;
    cut.destination = destination;
    cut.start = trimStart;
    cut.duration = trimEnd - trimStart;
    const auto start = Clock::now();
    return runCut (cut).isEmpty() ? secondsSince (start) : -1.0;
}

/** Writing the plain ffmpeg cut again, then syncing it to the disk as a save
    does before renaming: the sync alone is timed. */
double timeSync (const std::vector<std::string>& command, const std::string& output)
{
    if (timeCommand (command) < 0)
        return -1.0;
    const auto start = Clock::now();
    const int fd = ::open (output.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync (fd) == 0;
    if (fd >= 0)
        ::close (fd);
    return synced ? secondsSince (start) : -1.0;
}

double timeSave (Rig& rig, const std::string& destination, NormalizeMode mode)
{
    const auto start = Clock::now();
    const auto result = SaveJob (rig.saveRig()).exportFile (juce::File (destination), mode);
    if (! result.saved)
    {
        std::fprintf (stderr, "save failed: %s\n", result.errorText.toRawUTF8());
        return -1.0;
    }
    return secondsSince (start);
}

void print (const char* what, double ours, double ffmpeg, double cp, double target)
{
    std::printf ("%-34s ours %6.3f s   ffmpeg %6.3f s   cp %6.3f s   ours/ffmpeg %.2f (target <= %.1f)\n",
                 what, ours, ffmpeg, cp, ours / ffmpeg, target);
}
struct Figures
{
    double plainOurs = -1, plainFfmpeg = -1, filteredOurs = -1, filteredFfmpeg = -1, cp = -1;
    double plainRender = -1, filteredRender = -1, plainCut = -1, sync = -1;
};

Figures measure (const std::string& folder, const std::string& clip)
{
    Figures f;
    Rig rig;
    std::string error;
    if (! rig.video.open (juce::File (clip), &error))
    {
        std::fprintf (stderr, "open failed: %s\n", error.c_str());
        return f;
    }
    rig.saveRig().prepareToPlay (512, 48000.0);
    if (! rig.effects.loaded)
    {
        std::fprintf (stderr, "the eight plug-ins did not load from %s/Plugins\n", CORVELA_STAGE_DIR);
        return f;
    }
    rig.video.setTrimStart (trimStart);
    rig.video.setTrimEnd (trimEnd);

    const auto ss = std::to_string (trimStart), t = std::to_string (trimEnd - trimStart);
    f.cp = best (3, [&] { return timeCommand ({ "cp", clip, folder + "/copy.mov" }); });

    const std::vector<std::string> plainCommand { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-ss", ss, "-i", clip,
                                                  "-t", t, "-c", "copy", folder + "/ffmpeg-plain.mov" };
    // Taking turns, so that the machine's drift meets both alike.
    BestTime plainFfmpeg, plainOurs;
    for (int run = 0; run < 5; ++run)
    {
        plainFfmpeg.add (timeCommand (plainCommand));
        plainOurs.add (timeSave (rig, folder + "/ours-plain.mov", NormalizeMode::off));
    }
    f.plainFfmpeg = plainFfmpeg.seconds;
    f.plainOurs = plainOurs.seconds;
    f.sync = best (3, [&] { return timeSync (plainCommand, folder + "/ffmpeg-plain.mov"); });
    f.plainRender = best (3, [&] { return timeRender (rig, folder + "/render-plain.wav", NormalizeMode::off); });
    f.plainCut = best (3, [&] { return timeCut (clip, folder + "/render-plain.wav", folder + "/cut-plain.mov"); });

    rig.effects.selectPreset (EffectPresetId::room);
    BestTime filteredFfmpeg, filteredOurs;
    for (int run = 0; run < 5; ++run)
    {
        filteredFfmpeg.add (timeCommand ({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-ss", ss, "-i", clip, "-t", t,
                                           "-map", "0:v", "-map", "0:a", "-c:v", "copy",
                                           "-af", "aecho=0.8:0.88:60|90:0.4|0.3,alimiter", "-c:a", "pcm_s16le",
                                           folder + "/ffmpeg-filtered.mov" }));
        filteredOurs.add (timeSave (rig, folder + "/ours-filtered.mov", NormalizeMode::fullScale));
    }
    f.filteredFfmpeg = filteredFfmpeg.seconds;
    f.filteredOurs = filteredOurs.seconds;
    f.filteredRender = best (3, [&] { return timeRender (rig, folder + "/render-filtered.wav", NormalizeMode::fullScale); });
    rig.video.close();
    return f;
}

bool report (const char* clip, const Figures& f)
{
    if (f.cp < 0 || f.plainFfmpeg < 0 || f.plainOurs < 0 || f.filteredFfmpeg < 0 || f.filteredOurs < 0)
    {
        std::printf ("%s: a measurement failed\n", clip);
        return false;
    }
    std::printf ("%s\n", clip);
    print ("  trimmed, no effects", f.plainOurs, f.plainFfmpeg, f.cp, 2.0);
    print ("  trimmed, Room + Full Scale", f.filteredOurs, f.filteredFfmpeg, f.cp, 1.3);
    std::printf ("  where our time goes: sound render %.3f s (with Room and Full Scale %.3f s), ffmpeg mux of picture and sound %.3f s,\n"
                 "                       syncing the new file to the disk before it replaces anything %.3f s\n",
                 f.plainRender, f.filteredRender, f.plainCut, f.sync);
    return f.plainOurs <= 2.0 * f.plainFfmpeg && f.filteredOurs <= 1.3 * f.filteredFfmpeg;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    char folderTemplate[] = "/tmp/corvela-save-bench-XXXXXX";
    if (mkdtemp (folderTemplate) == nullptr || ! useStagedInstall (folderTemplate))
        return 1;
    const std::string folder = folderTemplate;

    struct Clip { const char* what; const char* name; const char* bFrames; };
    bool met = true;
    for (const auto& c : { Clip { "60 s 1080p, no B-frames, key picture every 30", "clip.mov", "0" },
                           Clip { "60 s 1080p, B-frames, key picture every 30", "clip-bframes.mov", "2" } })
    {
        std::printf ("making a %s...\n", c.what);
        const std::string clip = folder + "/" + c.name;
        if (! runTool ({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                         "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60",
                         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=60", "-ac", "2",
                         "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-bf", c.bFrames, "-pix_fmt", "yuv420p",
                         "-c:a", "aac", "-shortest", clip }))
            return 1;
        met = report (c.what, measure (folder, clip)) && met;
    }

    runTool ({ "rm", "-rf", folder });
    return met ? 0 : 1;
}
