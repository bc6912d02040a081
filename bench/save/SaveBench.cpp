// Saving a trimmed 60 s 1080p clip, beside the physical limit (cp of the file)
// and the ffmpeg command a user would type for the same result, in one run.
//
// Without effects: our save (the trimmed sound rendered anew and muxed with
// the copied picture) against "ffmpeg -ss 5 -i clip -t 50 -c copy". Target:
// within 1.1x. With the Room reverb and Full Scale normalisation: against
// ffmpeg copying the picture and running an echo and a limiter over the sound
// into PCM. Target: within 1.3x. Best of three runs each; exit status 1 when a
// target is missed or something fails.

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
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    char folderTemplate[] = "/tmp/corvela-save-bench-XXXXXX";
    if (mkdtemp (folderTemplate) == nullptr || ! useStagedInstall (folderTemplate))
        return 1;
    const std::string folder = folderTemplate;
    const std::string clip = folder + "/clip.mov";

    std::printf ("making a 60 s 1080p clip...\n");
    if (! runTool ({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                     "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60",
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=60", "-ac", "2",
                     "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p",
                     "-c:a", "aac", "-shortest", clip }))
        return 1;

    Rig rig;
    std::string error;
    if (! rig.video.open (juce::File (clip), &error))
    {
        std::fprintf (stderr, "open failed: %s\n", error.c_str());
        return 1;
    }
    rig.saveRig().prepareToPlay (512, 48000.0);
    if (! rig.effects.loaded)
    {
        std::fprintf (stderr, "the eight plug-ins did not load from %s/Plugins\n", CORVELA_STAGE_DIR);
        return 1;
    }
    rig.video.setTrimStart (trimStart);
    rig.video.setTrimEnd (trimEnd);

    const auto ss = std::to_string (trimStart), t = std::to_string (trimEnd - trimStart);
    const double cp = best (3, [&] { return timeCommand ({ "cp", clip, folder + "/copy.mov" }); });

    const std::vector<std::string> plainCommand { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-ss", ss, "-i", clip,
                                                  "-t", t, "-c", "copy", folder + "/ffmpeg-plain.mov" };
    const double plainFfmpeg = best (3, [&] { return timeCommand (plainCommand); });
    const double sync = best (3, [&] { return timeSync (plainCommand, folder + "/ffmpeg-plain.mov"); });
    const double plainOurs = best (3, [&] { return timeSave (rig, folder + "/ours-plain.mov", NormalizeMode::off); });
    const double plainRender = best (3, [&] { return timeRender (rig, folder + "/render-plain.wav", NormalizeMode::off); });
    const double plainCut = best (3, [&] { return timeCut (clip, folder + "/render-plain.wav", folder + "/cut-plain.mov"); });

    const double filteredFfmpeg = best (3, [&] {
        return timeCommand ({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-ss", ss, "-i", clip, "-t", t,
                              "-map", "0:v", "-map", "0:a", "-c:v", "copy",
                              "-af", "aecho=0.8:0.88:60|90:0.4|0.3,alimiter", "-c:a", "pcm_s16le",
                              folder + "/ffmpeg-filtered.mov" }); });
    rig.effects.selectPreset (EffectPresetId::room);
    const double filteredOurs = best (3, [&] { return timeSave (rig, folder + "/ours-filtered.mov", NormalizeMode::fullScale); });
    const double filteredRender = best (3, [&] { return timeRender (rig, folder + "/render-filtered.wav", NormalizeMode::fullScale); });

    rig.video.close();
    runTool ({ "rm", "-rf", folder });

    if (cp < 0 || plainFfmpeg < 0 || plainOurs < 0 || filteredFfmpeg < 0 || filteredOurs < 0)
        return 1;

    print ("trimmed, no effects", plainOurs, plainFfmpeg, cp, 1.1);
    print ("trimmed, Room + Full Scale", filteredOurs, filteredFfmpeg, cp, 1.3);
    std::printf ("where our time goes: sound render %.3f s (with Room and Full Scale %.3f s), ffmpeg mux of picture and sound %.3f s,\n"
                 "                     syncing the new file to the disk before it replaces anything %.3f s\n",
                 plainRender, filteredRender, plainCut, sync);
    return plainOurs <= 1.1 * plainFfmpeg && filteredOurs <= 1.3 * filteredFfmpeg ? 0 : 1;
}
