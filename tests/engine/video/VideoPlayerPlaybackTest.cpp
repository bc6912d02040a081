// The queues, the sound clock and the display, driven deterministically: one
// test thread pulls sound blocks and asks for pictures, as the device and the
// view would, and decodes ahead itself instead of the timer's fill thread.
#include "VideoPlayerTestSupport.h"
#include "engine/video/VideoPlayerInternals.h"

#include <gtest/gtest.h>

using namespace video_test;

namespace
{
    /** One device period: decode ahead, pull a block, draw. */
    struct Harness
    {
        VideoPlayer& player;
        int block;
        juce::AudioBuffer<float> buffer { 2, 4096 };

        VideoFrameRef tick()
        {
            player.fillQueues();
            buffer.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
            return player.getFrameForDisplay();
        }
    };

    constexpr int64_t frameUs = 33366;   // frame_index.mov runs at 30000/1001
    int indexAt (const VideoFrameRef& f)   { return (int) ((f->timestamp + frameUs / 2) / frameUs); }
}

TEST (VideoPlayerDisplay, PausedShowsTheHeadAndAStepPopsIt)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
    player.prepareToPlay (512, 48000.0);
    player.fillQueues();

    const auto first = player.getFrameForDisplay();
    ASSERT_TRUE (first);
    EXPECT_EQ (frameIndexOf (*first), 0);
    const int queued = player.getQueuedPictureCount();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (player.getFrameForDisplay().get(), first.get());
    EXPECT_EQ (player.getQueuedPictureCount(), queued) << "paused: nothing is popped";

    player.stepForward();
    player.getFrameForDisplay();                  // pops picture 0, the head is now 1
    const auto next = player.getFrameForDisplay();
    EXPECT_EQ (frameIndexOf (*next), 1);
    EXPECT_EQ (player.getQueuedPictureCount(), queued - 1);
}

TEST (VideoPlayerDisplay, EarlyPictureWaitsAndLatePicturesAreDropped)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
    player.prepareToPlay (512, 48000.0);
    Harness h { player, 512 };
    player.play();

    auto shown = h.tick();
    ASSERT_TRUE (shown);
    EXPECT_EQ (frameIndexOf (*shown), 0);
    EXPECT_EQ (h.tick().get(), shown.get()) << "picture 1 is early: picture 0 again";

    // Let the sound run on without drawing: 0.3 s later, the display skips the
    // late pictures and lands on the one for the clock.
    for (int i = 0; i < 28; ++i)
    {
        player.fillQueues();
        h.buffer.clear();
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&h.buffer, 0, 512));
    }
    const auto now = player.getFrameForDisplay();
    const int expected = (int) (28 * 512 / 48000.0 * 30000.0 / 1001.0);
    EXPECT_NEAR (frameIndexOf (*now), expected, 1);
    EXPECT_NEAR (player.getPosition(), now->timestamp / 1e6, 1e-9);
}

TEST (VideoPlayerDisplay, FastPlayIsSilentAndMovesFourPicturesPerCall)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
    player.prepareToPlay (512, 48000.0);
    Harness h { player, 512 };
    player.playWithStep (4);

    int previous = -1;   // the first call moves from nothing to picture 3
    for (int i = 0; i < 6; ++i)
    {
        const auto f = h.tick();
        ASSERT_TRUE (f);
        EXPECT_EQ (frameIndexOf (*f), previous + 4);
        previous = frameIndexOf (*f);
        EXPECT_EQ (h.buffer.getMagnitude (0, 512), 0.0f);
    }
}

TEST (VideoPlayerDisplay, PlayingToTheTrimEndStopsWithOneMessage)
{
    VideoPlayer player;
    ChangeCounter changes;
    player.addChangeListener (&changes);
    ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
    player.prepareToPlay (512, 48000.0);
    player.setTrimEnd (0.5);
    Harness h { player, 512 };

    player.play();
    deliverMessages();
    EXPECT_EQ (changes.count, 1);
    for (int i = 0; i < 400 && player.isPlaying(); ++i)
        h.tick();
    EXPECT_FALSE (player.isPlaying());
    EXPECT_NEAR (player.getPosition(), player.getTrimEnd(), 0.034);
    // The draw only records the stop; the decode pump posts its message.
    for (int i = 0; i < 1000 && changes.count < 2; ++i)
        deliverMessages();
    EXPECT_EQ (changes.count, 2) << "one message for the stop";

    player.setPosition (player.getTrimEnd());
    player.play();
    deliverMessages();
    EXPECT_FALSE (player.isPlaying()) << "refused at the trim end";
    EXPECT_EQ (changes.count, 3);
    player.removeChangeListener (&changes);
}

TEST (VideoPlayerDisplay, ClipWithoutSoundRunsItsClockAtTheDeviceRate)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("video_nosound.mov"), nullptr));
    player.prepareToPlay (1024, 48000.0);
    Harness h { player, 1024 };
    player.play();
    h.tick();   // the display starts following the clock
    VideoFrameRef f;
    for (int i = 0; i < 30; ++i)
        f = h.tick();
    // 30 blocks of 1024 samples at 48 kHz are 0.64 s, i.e. picture 19 at 30 fps.
    ASSERT_TRUE (f);
    EXPECT_NEAR (f->timestamp / 1e6, 30 * 1024 / 48000.0, 1.0 / 30 + 1024 / 48000.0);
}

TEST (VideoPlayerDisplay, SoundAndPictureMeetAtTheClick)
{
    // The clip's sound is at 48 kHz; a device at another rate pulls sound that
    // was converted to its rate, and the clock must count at that rate.
    struct Row { double rate; int block; };
    for (const auto& r : { Row { 48000.0, 480 }, Row { 44100.0, 441 }, Row { 44100.0, 1024 } })
    {
        SCOPED_TRACE (juce::String (r.rate) + " Hz, block " + juce::String (r.block));
        VideoPlayer player;
        ASSERT_TRUE (player.open (fixture ("flash_click.mov"), nullptr));
        player.prepareToPlay (r.block, r.rate);
        Harness h { player, r.block };
        player.play();

        VideoFrameRef shown;
        bool heard = false;
        for (int i = 0; i < 400 && player.isPlaying() && ! heard; ++i)
        {
            player.fillQueues();
            h.buffer.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&h.buffer, 0, r.block));
            heard = h.buffer.getMagnitude (0, 0, r.block) > 0.3f;
            shown = player.getFrameForDisplay();
        }
        ASSERT_TRUE (heard);
        ASSERT_TRUE (shown);
        const int index = (int) std::lround (shown->timestamp / (1e6 / 30));
        EXPECT_NEAR (index, 30, 1) << "the picture on screen when the click plays";
    }
}

TEST (VideoPlayerDisplay, PausedBlocksDropSoundThePictureLeftBehind)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("video_h264_aac.mov"), nullptr));
    player.prepareToPlay (512, 48000.0);
    player.fillQueues();
    player.setPosition (1.0);
    player.getFrameForDisplay();
    player.fillQueues();
    ASSERT_GT (player.getQueuedSoundCount(), 0);

    juce::AudioBuffer<float> buffer (2, 512);
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f) << "paused: silence";
    const int left = player.getQueuedSoundCount();
    EXPECT_GT (left, 0) << "sound ahead of the picture stays";
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
    EXPECT_EQ (player.getQueuedSoundCount(), left);
}

TEST (VideoPlayerDisplay, OfflineRenderOfAClipsSoundHasItsWholeLength)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("video_h264_aac.mov"), nullptr));
    player.setAudioOnly (true);
    player.setOfflineRender (true);
    player.prepareToPlay (4096, 48000.0);
    player.setPosition (0.0);
    player.play();
    const int samples = (int) (player.getLength() * 48000.0);
    const auto sound = pullSound (player, samples + 8192);

    // The tone runs to the end: the last 20 ms before the length still sound.
    EXPECT_GT (sound.getMagnitude (0, samples - 2000, 1000), 0.05f);
    EXPECT_LT (sound.getMagnitude (0, samples + 4096, 4096), 1e-6f);
    for (int i = 0; i + 4096 <= samples - 4096; i += 4096)
        ASSERT_GT (sound.getMagnitude (0, i + 1024, 2048), 0.05f) << "no gap at sample " << i;
}

TEST (VideoPlayerDisplay, TheDevicePullsSilenceWhileAnotherThreadRenders)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("video_h264_aac.mov"), nullptr));
    player.setAudioOnly (true);
    player.setOfflineRender (true);
    player.prepareToPlay (4096, 48000.0);
    player.play();

    // With the decoder busy elsewhere a render's pull waits for sound; the
    // device's must return at once, silent, and take none of the render's.
    std::atomic<bool> deviceDone { false };
    float loudest = 0.0f;
    std::thread device;
    {
        auto decoderBusy = std::make_unique<HeldElsewhere> (VideoPlayerLocks::decoder (player));
        device = std::thread ([&]
        {
            juce::AudioBuffer<float> block (2, 512);
            for (int i = 0; i < 50; ++i)
            {
                block.clear();
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
                loudest = std::max (loudest, block.getMagnitude (0, 512));
            }
            deviceDone = true;
        });
        EXPECT_TRUE (testing_support::waitUntil ([&] { return deviceDone.load(); })) << "the device waited for the render's decoding";
        decoderBusy.reset();
    }
    device.join();
    EXPECT_EQ (loudest, 0.0f);

    // The render still hears its sound from the start, without a gap.
    const int samples = (int) (player.getLength() * 48000.0) - 4096;
    const auto sound = pullSound (player, samples);
    for (int i = 0; i + 4096 <= samples; i += 4096)
        ASSERT_GT (sound.getMagnitude (0, i + 1024, 2048), 0.05f) << "no gap at sample " << i;
}

TEST (VideoPlayerDisplay, RenderingTheSoundOf4KPicturesStaysWithinThePool)
{
    // At 4K the pool lends only 16 pictures. A render with pictures on and
    // nobody drawing must not queue them until the pool runs dry.
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("video_h264_aac.mov"), nullptr));
    ASSERT_TRUE (resizeAndWait (player, 3840, 2160));
    const auto pool = player.getPicturePool();
    ASSERT_EQ (pool->getCapacity(), 16);
    player.setOfflineRender (true);
    player.prepareToPlay (4096, 48000.0);
    player.play();
    const int samples = (int) (player.getLength() * 48000.0);
    const auto sound = pullSound (player, samples);

    EXPECT_TRUE (player.isOpen());
    for (int i = 0; i + 4096 <= samples - 4096; i += 4096)
        ASSERT_GT (sound.getMagnitude (0, i + 1024, 2048), 0.05f) << "no gap at sample " << i;
    EXPECT_LE (player.getQueuedPictureCount(), 16 - 8 + 1);

    // Fast play fills four pictures a step; the queue still leaves the pool
    // room for the screen and the view.
    player.setOfflineRender (false);
    player.setPosition (0.0);
    player.playWithStep (4);
    Harness h { player, 512 };
    VideoFrameRef viewCopy;
    for (int i = 0; i < 10 && player.isOpen(); ++i)
        viewCopy = h.tick();
    EXPECT_TRUE (player.isOpen());
    EXPECT_LE (pool->getUsedCount(), pool->getCapacity());
}

TEST (VideoPlayerDisplay, PicturesDecodedAheadStayWithinTheirBytes)
{
    // Large pictures are decoded only a few ahead: a deep queue of 4K pictures
    // would cost hundreds of MiB and play no better.
    for (auto [width, height] : { std::pair (1920, 1080), std::pair (3840, 2160) })
    {
        SCOPED_TRACE (width);
        VideoPlayer player;
        ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
        ASSERT_TRUE (resizeAndWait (player, width, height));
        player.fillQueues();

        // The pump and this thread may each add the last picture.
        const auto ahead = std::max<int64_t> (VideoPlayerInternals::minimumPicturesAhead,
                                              VideoPlayerInternals::pictureAheadBytes / FrameFactory::bytesPerPicture (width, height));
        EXPECT_LE (player.getQueuedPictureCount(), ahead + 2);
        EXPECT_GT (player.getQueuedPictureCount(), VideoPlayerInternals::minimumPicturesAhead);
    }
}

TEST (VideoPlayerDisplay, SoundOnlyPositionFollowsTheClockAndStopsAtTheEnd)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("audio_short.m4a"), nullptr));
    player.prepareToPlay (1024, 48000.0);
    player.play();
    juce::AudioBuffer<float> buffer (2, 1024);
    double previous = -1.0;
    int blocks = 0;
    for (; blocks < 200 && player.isPlaying(); ++blocks)
    {
        player.fillQueues();
        buffer.clear();
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 1024));
        EXPECT_GT (player.getPosition(), previous);
        previous = player.getPosition();
    }
    EXPECT_FALSE (player.isPlaying());
    EXPECT_NEAR (previous, player.getLength(), 0.05);
    EXPECT_NEAR (blocks, player.getLength() * 48000.0 / 1024.0, 2.0);
}

TEST (VideoPlayerDisplay, ASeekInARecordingStartsItsSoundAtTheTimeAsked)
{
    // The sound lands on the sample asked for, inside a decoded frame, and the
    // clock (so the position) counts from there.
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("audio_short.m4a"), nullptr));
    player.setOfflineRender (true);
    player.prepareToPlay (512, 48000.0);
    juce::AudioBuffer<float> block (2, 512);

    for (double asked : { 0.1234, 0.4567, 0.789 })
    {
        SCOPED_TRACE (asked);
        player.setPosition (asked);
        ASSERT_TRUE (testing_support::waitUntil ([&] { return ! player.isMoving(); }));
        player.play();
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        player.stop();
        EXPECT_NEAR (player.getPosition(), asked, 1.0 / 48000.0);
    }
}

TEST (VideoPlayerDisplay, TheTimerTopsUpTheQueuesOnItsOwnThread)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
    EXPECT_EQ (player.getQueuedPictureCount(), 1) << "opening queues the first picture";
    testing_support::dispatchUntil ([&] { return player.getQueuedPictureCount() >= 40; });
    EXPECT_GE (player.getQueuedPictureCount(), 40) << "the clip has 60 pictures, all under the fill limit";
}
