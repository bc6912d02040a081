// The player's threads all at once: a fill thread, the sound thread, the
// view's thread and its resize thread, while the message thread plays, seeks,
// steps and changes the device rate. Runs under ThreadSanitizer in CI.
#include "VideoPlayerTestSupport.h"
#include "support/FfmpegTsanSuppressions.h"

#include <gtest/gtest.h>

using namespace video_test;

TEST (VideoPlayerStress, AllThreadsAtOnceAndEveryFrameBackAtClose)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("video_h264_aac.mov"), nullptr));
    player.prepareToPlay (512, 48000.0);
    const auto pool = player.getPicturePool();
    const double length = player.getLength();

    std::atomic<bool> stop { false };
    std::atomic<int64_t> pixelSum { 0 }, blocks { 0 }, pictures { 0 };
    const auto pause = [] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); };

    std::thread fill ([&] { while (! stop) { player.fillQueues(); pause (1); } });
    std::thread sound ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        while (! stop)
        {
            buffer.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
            ++blocks;
            pause (2);
        }
    });
    std::thread view ([&]
    {
        while (! stop)
        {
            if (auto f = player.getFrameForDisplay())
            {
                // Read the whole picture, as an upload would.
                int64_t sum = 0;
                for (int y = 0; y < f->height; y += 7)
                    sum += f->data[(size_t) y * (size_t) f->stride + (size_t) (f->width - 1) * 4];
                pixelSum += sum;
                ++pictures;
            }
            pause (1);
        }
    });
    std::thread resizer ([&]
    {
        const int sizes[][2] = { { 320, 240 }, { 160, 120 }, { 240, 180 } };
        for (int i = 0; ! stop; ++i)
        {
            player.setOutputSize (sizes[i % 3][0], sizes[i % 3][1], 1.0 + (i % 2));
            pause (40);
        }
    });

    // The message thread keeps acting until every thread has done a fair share
    // of work, however slow the machine; the deadline only ends a hang.
    const auto enoughDone = [&] (int steps) { return steps >= 800 && blocks >= 100 && pictures >= 100; };
    juce::Random random (20261212);
    const auto hangGuard = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    for (int steps = 0; ! enoughDone (steps) && std::chrono::steady_clock::now() < hangGuard; ++steps)
    {
        switch (random.nextInt (11))
        {
            case 0:  player.play(); break;
            case 1:  player.stop(); break;
            case 2:  player.playWithStep (4); break;
            case 3:  player.setPosition (random.nextDouble() * length); break;
            case 4:  player.stepForward(); break;
            case 5:  player.stepBackward(); break;
            case 6:  player.timerCallback(); break;
            case 7:  player.prepareToPlay (512, random.nextBool() ? 44100.0 : 48000.0); break;
            case 8:  player.getCurrentFrameImage(); break;
            case 9:  player.setTrimEnd (length * (0.5 + 0.5 * random.nextDouble())); break;
            default: player.Step ({}); break;
        }
        ASSERT_TRUE (player.isOpen()) << "no failure closed the player";
        pause (3);
    }

    stop = true;
    for (auto* t : { &fill, &sound, &view, &resizer })
        t->join();

    EXPECT_GE (blocks.load(), 100) << "the sound thread was starved";
    EXPECT_GE (pictures.load(), 100) << "the view was starved";
    player.close();
    // A close never waits for a decoding in flight: what it held goes once that returns.
    ASSERT_TRUE (testing_support::waitUntil ([&] { return player.hasLetGoOfFile(); }));
    EXPECT_EQ (pool->getUsedCount(), 0) << "every picture came back";
    EXPECT_EQ (player.getQueuedPictureCount(), 0);
    EXPECT_EQ (player.getQueuedSoundCount(), 0);
}

TEST (VideoPlayerStress, CloseWhileWorkersRunAndTheViewHoldsAPicture)
{
    for (int round = 0; round < 5; ++round)
    {
        VideoFrameRef held;
        {
            VideoPlayer player;
            ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
            player.prepareToPlay (512, 48000.0);
            held = player.getFrameForDisplay();
            player.timerCallback();   // fill thread
            for (int i = 0; i < 4; ++i)
                player.Step ({});     // step workers
        }   // the destructor joins them all
        ASSERT_TRUE (held);
        EXPECT_EQ (frameIndexOf (*held), 0) << "the view's picture outlives its player";
    }
}

TEST (VideoPlayerStress, APlayerOfAWorkerThreadComesAndGoesWhileTicksRun)
{
    // The thumbnail pass: open, take the picture, render nothing, close and
    // destroy on its own thread, while the message thread runs the timers.
    std::atomic<int> images { 0 };
    std::atomic<bool> done { false };
    std::thread worker ([&]
    {
        for (int round = 0; round < 6; ++round)
        {
            VideoPlayer player;
            if (player.open (fixture (round % 2 == 0 ? "frame_index.mov" : "video_h264_aac.mov"), nullptr)
                && player.getCurrentFrameImage().isValid())
                ++images;
            std::this_thread::sleep_for (std::chrono::milliseconds (20 + 7 * round));
            if (round % 3 == 0)
                player.close();   // otherwise the destructor closes
        }
        done = true;
    });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    worker.join();
    EXPECT_EQ (images.load(), 6);
}
