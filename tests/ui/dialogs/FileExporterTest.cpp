#include "engine/AudioPlayer.h"
#include "ui/dialogs/FileExporter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    struct AudioRig
    {
        AudioRig()
        {
            rig.player = &player;
            rig.audioEnabled = &audioEnabled;
            rig.prepareToPlay = [this] (int block, double rate) { player.prepareToPlay (block, rate); };
            rig.releaseResources = [this] { player.releaseResources(); };
            rig.deviceSetup = [] { return SaveRig::DeviceSetup(); };
        }

        AudioPlayer player;
        std::atomic<bool> audioEnabled { true };
        SaveRig rig;
    };
}

TEST (FileExporter, runsTheSaveOnItsThreadAndReportsWhatCameOfIt)
{
    TempFolder folder;
    const auto source = folder.child ("tone.wav");
    ASSERT_TRUE (mediaFile ("audio_16bit.wav").copyFileTo (source));

    AudioRig audio;
    std::string error;
    ASSERT_TRUE (audio.player.open (source, &error)) << error;

    struct Row { juce::File destination; bool saved; };
    const Row rows[] = {
        { folder.child ("saved.wav"), true },
        { folder.child ("./tone.wav"), false },              // the source by another spelling
        { folder.child ("missing/saved.wav"), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.destination.getFullPathName());
        FileExporter exporter (audio.rig, row.destination, NormalizeMode::off);
        exporter.runThread();

        EXPECT_EQ (exporter.getResult().saved, row.saved);
        EXPECT_EQ (exporter.getResult().errorText.isEmpty(), row.saved) << exporter.getResult().errorText;
        EXPECT_TRUE (source.hasIdenticalContentTo (mediaFile ("audio_16bit.wav")));
        EXPECT_TRUE (audio.audioEnabled.load());
    }

    EXPECT_GT (folder.child ("saved.wav").getSize(), 100000);
    audio.player.close();
}
