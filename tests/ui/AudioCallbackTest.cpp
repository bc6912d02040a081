// The device callback as the audio device runs it: the main content's
// getNextAudioBlock pulled on a thread of its own, the audio player and every
// effect stage behind it, while the message thread changes presets.
#include "MainContentTestSeam.h"
#include "RealTimeCounting.h"
#include "UiTestSupport.h"

#include "ui/CommandManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

using namespace ui_testing;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::File writeTone (const juce::File& file, double seconds)
    {
        const int n = (int) (seconds * rate);
        juce::AudioBuffer<float> tone (2, n);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));

        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
        if (writer != nullptr)
        {
            stream.release();   // the writer owns it now
            writer->writeFromAudioSampleBuffer (tone, 0, n);
        }
        return file;
    }

    /** What the device thread saw over a whole clip. */
    struct DeviceRun
    {
        realtime_counting::Counts counted;   // outside the block where the transport stopped itself
        int blocks = 0, soundingBlocks = 0, transportLocks = 0;
        bool stoppedByItself = false;
    };

    /** Pulls blocks as a device does until the player stops (a guard bounds
        the count), counting each block but the one in which the framework's
        transport stops at the end of the file and posts its change message.
        The locks of a first block pulled from the player alone (the
        transport's own short critical sections) are excused. */
    DeviceRun pullUntilStopped (MainContentComponent& content, AudioPlayer& player, int maxBlocks)
    {
        DeviceRun run;
        juce::AudioBuffer<float> buffer (2, blockSize);
        const juce::AudioSourceChannelInfo info (buffer);

        realtime_counting::begin();
        player.getNextAudioBlock (info);
        const auto transportLocks = realtime_counting::end();
        run.counted.allocations = transportLocks.allocations;
        run.transportLocks = transportLocks.numLocks;

        while (run.blocks < maxBlocks && player.isPlaying())
        {
            buffer.clear();
            realtime_counting::begin (&transportLocks);
            content.getNextAudioBlock (info);
            const auto counts = realtime_counting::end();
            ++run.blocks;

            if (player.isPlaying())
            {
                run.counted.allocations += counts.allocations;
                run.counted.lockCalls += counts.lockCalls;
            }
            else
            {
                run.stoppedByItself = true;
            }

            if (buffer.getMagnitude (0, blockSize) > 0.01f)
                ++run.soundingBlocks;

            // A device's pace, roughly: room for the read-ahead and the presets.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return run;
    }

    struct AudioCallback : ::testing::Test
    {
        testing_support::StagedInstall install;   // the real plug-ins
        ScopedSettings settings;
        testing_support::TempFolder folder;
        CommandManagerAfterContent commands;
        MainContentComponent content { MainContentComponent::AudioDevice::none };
        MainContentTestSeam seam { content };
    };
}

TEST_F (AudioCallback, theCounterSeesAllocationsAndLocksOnItsThread)
{
    std::vector<int> grown;
    std::mutex lock;
    realtime_counting::Counts counts;

    std::thread device ([&]
    {
        realtime_counting::begin();
        grown.push_back (1);
        { const std::lock_guard<std::mutex> held (lock); }
        counts = realtime_counting::end();
    });
    device.join();

    EXPECT_GT (counts.allocations, 0);
    if (realtime_counting::countsEverything())
        EXPECT_GT (counts.lockCalls, 0);
}

TEST_F (AudioCallback, aClipPlaysToItsEndThroughEveryStageWithoutAllocatingOrLocking)
{
    content.prepareToPlay (blockSize, rate);
    ASSERT_TRUE (seam.effectHost.loaded) << "the staged plug-ins did not load";

    const double seconds = 1.0;
    content.openInEditor (writeTone (folder.child ("tone.wav"), seconds));
    ASSERT_EQ (seam.currentPlayer.load(), &seam.audioPlayer);

    // Every group on; the reverb presets between them switch each of the
    // delay, Room, Hall and Plate on.
    auto& host = seam.effectHost;
    host.selectPreset (EffectPresetId::jazzClub);
    host.selectPreset (EffectPresetId::clearAndPower);
    host.selectPreset (EffectPresetId::wide);
    ASSERT_TRUE (host.anyActive());

    seam.audioPlayer.play();   // on the message thread, as the transport bar does
    ASSERT_TRUE (seam.audioPlayer.isPlaying());

    const int maxBlocks = 4 * (int) (seconds * rate / blockSize);
    std::atomic<bool> deviceDone { false };
    DeviceRun run;
    std::thread device ([&] { run = pullUntilStopped (content, seam.audioPlayer, maxBlocks); deviceDone = true; });

    const EffectPresetId reverbs[] { EffectPresetId::room, EffectPresetId::jazzClub, EffectPresetId::concertHall,
                                     EffectPresetId::arena, EffectPresetId::stadium };
    const EffectPresetId masterings[] { EffectPresetId::maximize, EffectPresetId::ultraMaximize, EffectPresetId::clearAndPower };
    const EffectPresetId stereos[] { EffectPresetId::wide, EffectPresetId::mono };

    for (int turn = 0; ! deviceDone; ++turn)
    {
        host.selectPreset (reverbs[turn % 5]);
        host.selectPreset (masterings[turn % 3]);
        host.selectPreset (stereos[turn % 2]);
        pumpMessages (2);
    }
    device.join();

    EXPECT_TRUE (run.stoppedByItself) << "stopped after " << run.blocks << " blocks";
    EXPECT_GE (seam.audioPlayer.getPosition(), seconds);
    EXPECT_GT (run.soundingBlocks, 0);
    EXPECT_EQ (run.counted.allocations, 0);
    EXPECT_EQ (run.counted.lockCalls, 0) << "first lock at " << run.counted.locks[0];
    EXPECT_LE (run.transportLocks, 2) << "the transport and its resampler lock a block each";
}

TEST_F (AudioCallback, aBlockLongerThanPreparedRunsThroughTheChainWithoutAllocating)
{
    content.prepareToPlay (256, rate);
    ASSERT_TRUE (seam.effectHost.loaded) << "the staged plug-ins did not load";
    seam.effectHost.selectPreset (EffectPresetId::concertHall);
    seam.effectHost.selectPreset (EffectPresetId::maximize);
    seam.effectHost.selectPreset (EffectPresetId::mono);

    juce::AudioBuffer<float> longBlock (2, 1000);
    juce::MidiBuffer midi;
    realtime_counting::Counts counts;

    std::thread device ([&]
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (longBlock.getWritePointer (ch), 0.1f, longBlock.getNumSamples());
            realtime_counting::begin();
            seam.effectHost.processBlock (longBlock, midi);
            const auto c = realtime_counting::end();
            counts.allocations += c.allocations;
            counts.lockCalls += c.lockCalls;
        }
    });
    device.join();

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.lockCalls, 0);
}
