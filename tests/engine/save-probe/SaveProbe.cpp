// Runs one save and stops part-way for the test to kill it.
//
//   corvela_save_probe <record folder> sound <clip> <destination.wav>
//       renders the clip's sound into a WAV save; after the first block it
//       prints "staged" and waits for ever.
//   corvela_save_probe <record folder> video <clip> <destination.mov> <ffmpeg>
//       saves the trimmed clip with its sound made anew through the given
//       ffmpeg tool (a stand-in that never ends).
#include "engine/save/SaveJob.h"
#include "engine/video/VideoPlayer.h"
#include "platform/StagingFolder.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
    juce::String argument (const char* bytes)
    {
        return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes));
    }

    [[noreturn]] void stopHere()
    {
        std::fputs ("staged\n", stdout);
        std::fflush (stdout);
        for (;;)
            ::pause();
    }
}

int main (int argc, char** argv)
{
    if (argc < 5)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    StagingFolder::setRecordFolder (argv[1]);
    const std::string what = argv[2];

    VideoPlayer player;
    std::string error;
    if (! player.open (juce::File (argument (argv[3])), &error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 3;
    }
    player.setTrimStart (0.5);

    std::atomic<bool> audioEnabled { true };
    SaveRig rig;
    rig.player = &player;
    rig.videoPlayer = &player;
    rig.audioEnabled = &audioEnabled;
    rig.prepareToPlay = [&player] (int block, double rate) { player.prepareToPlay (block, rate); };
    rig.releaseResources = [&player] { player.releaseResources(); };
    rig.deviceSetup = [] { return SaveRig::DeviceSetup { 48000.0, 512 }; };
    if (argc > 5)
        rig.ffmpegPath = argument (argv[5]);

    SaveHooks hooks;
    if (what == "sound")
        hooks.progress = [] (double p) { if (p > 0.0) stopHere(); };

    const auto result = SaveJob (rig, hooks).exportFile (juce::File (argument (argv[4])), NormalizeMode::off);
    std::fprintf (stderr, "the save ended: %s\n", result.errorText.toRawUTF8());
    return 4;
}
