// Landing on pictures of the frame-index clip (picture n has brightness
// 16 + 3n, 29.97 fps, a key picture every 12).
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <future>

using namespace video_test;

namespace
{
    struct FrameIndexClip : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
            player.prepareToPlay (512, 48000.0);
            pictures = countPictures (fixture ("frame_index.mov"));
        }

        /** The picture a paused view shows now. */
        int shownIndex()
        {
            auto f = player.getFrameForDisplay();
            return f ? frameIndexOf (*f) : -1;
        }

        /** Waits for the seek or step asked for to land. */
        void waitForLanding()
        {
            ASSERT_TRUE (testing_support::waitUntil ([this] { return ! player.isMoving(); }));
        }

        void showPicture (int n)
        {
            player.setPosition (n * frameSeconds);
            waitForLanding();
            ASSERT_EQ (shownIndex(), n);
        }

        VideoPlayer player;
        int pictures = 0;
    };
}

TEST_F (FrameIndexClip, TrimsSnapToPictureBoundaries)
{
    struct Row { double in, out; };
    for (const auto& r : { Row { 1.0, 30 * 0.033366 }, Row { 0.5, 15 * 0.033366 }, Row { 0.51, 15 * 0.033366 },
                           Row { 0.0, 0.0 }, Row { 0.016683, 0.033366 } })
    {
        player.setTrimStart (r.in);
        EXPECT_NEAR (player.getTrimStart(), r.out, 1e-9) << r.in;
    }
    player.setTrimEnd (1.0);
    EXPECT_NEAR (player.getTrimEnd(), 1.00098, 1e-9);
    player.setTrimStart (1.5);
    EXPECT_NEAR (player.getTrimStart(), 0.033366, 1e-9) << "a start after the end is ignored";

    VideoPlayer sound;
    ASSERT_TRUE (sound.open (fixture ("audio_aac.m4a"), nullptr));
    sound.setTrimStart (0.51);
    EXPECT_EQ (sound.getTrimStart(), 0.51) << "sound only: unsnapped";
}

TEST_F (FrameIndexClip, SetPositionLandsOnTheAskedPicture)
{
    for (int n : { 12, 17, 0, 24, 35, 11, pictures - 1 })
    {
        SCOPED_TRACE (n);
        showPicture (n);
        if (n != pictures - 1)   // there a file read to its end reads as standing at its trim end
            EXPECT_NEAR (player.getPosition(), n * frameSeconds, 1e-3);
    }

    player.setPosition (5.0);
    waitForLanding();
    EXPECT_EQ (shownIndex(), pictures - 1) << "past the end shows the last picture";

    showPicture (20);
    const auto head = player.getFrameForDisplay();
    player.setPosition (20 * frameSeconds + 0.01);
    EXPECT_FALSE (player.isMoving()) << "within half a picture nothing happens";
    EXPECT_EQ (player.getFrameForDisplay().get(), head.get());
}

TEST_F (FrameIndexClip, StepBackwardShowsThePictureBefore)
{
    struct Row { int from, to; };
    for (const auto& r : { Row { 1, 0 }, Row { 5, 4 }, Row { 12, 11 }, Row { 13, 12 }, Row { 0, 0 }, Row { 37, 36 } })
    {
        SCOPED_TRACE (r.from);
        showPicture (r.from);
        player.stepBackward();
        waitForLanding();
        EXPECT_EQ (shownIndex(), r.to);
    }
}

TEST_F (FrameIndexClip, SeeksAndStepsReturnWhileTheDecoderIsBusy)
{
    showPicture (20);
    {
        const HeldElsewhere decoderBusy (VideoPlayerLocks::decoder (player));
        auto asked = std::async (std::launch::async, [&]
        {
            player.setPosition (30 * frameSeconds);
            player.stepBackward();
            player.stepBackward();
        });
        ASSERT_EQ (asked.wait_for (std::chrono::seconds (20)), std::future_status::ready)
            << "the caller waited for the decoder";
        EXPECT_NEAR (player.getPosition(), 30 * frameSeconds, 1e-9) << "the position reads as the new one at once";
        EXPECT_TRUE (player.isMoving());
    }
    waitForLanding();
    EXPECT_EQ (shownIndex(), 28);
}

TEST_F (FrameIndexClip, MovesAskedMeanwhileAddUpBehindTheNewestSeek)
{
    struct Row { int seek, backwards, forwards, shown; };
    for (const auto& r : { Row { 30, 0, 0, 30 }, Row { 30, 3, 0, 27 }, Row { 30, 2, 1, 29 }, Row { 5, 0, 2, 7 },
                           Row { 1, 3, 0, 0 }, Row { pictures - 2, 0, 4, pictures - 1 } })
    {
        SCOPED_TRACE (r.seek);
        showPicture (20);
        {
            // Nothing is carried out until all of it was asked.
            const HeldElsewhere busy (VideoPlayerLocks::reconfigure (player));
            player.setPosition (10 * frameSeconds);
            player.stepBackward();
            player.setPosition (r.seek * frameSeconds);
            for (int i = 0; i < r.backwards; ++i)
                player.stepBackward();
            for (int i = 0; i < r.forwards; ++i)
                player.stepForward();
        }
        waitForLanding();
        EXPECT_EQ (shownIndex(), r.shown);
    }
}

TEST_F (FrameIndexClip, StepsPastThePicturesDecodedAddUpWithStepsBack)
{
    // Pictures this big are decoded only a couple ahead, so the view steps
    // past the last one queued while the decoder is busy; the steps back
    // asked then still count from where those forward steps lead.
    ASSERT_TRUE (resizeAndWait (player, 3840, 2160));
    struct Row { int forwards, backwards; };
    for (const auto& r : { Row { 5, 3 }, Row { 5, 5 }, Row { 4, 4 }, Row { 2, 6 }, Row { 6, 0 } })
    {
        SCOPED_TRACE (juce::String (r.forwards) + " forwards, " + juce::String (r.backwards) + " backwards");
        showPicture (10);
        {
            const HeldElsewhere decoderBusy (VideoPlayerLocks::decoder (player));
            for (int i = 0; i < r.forwards; ++i)
            {
                player.stepForward();
                player.getFrameForDisplay();
            }
            for (int i = 0; i < r.backwards; ++i)
                player.stepBackward();
        }
        const int expected = 10 + r.forwards - r.backwards;
        EXPECT_TRUE (testing_support::waitUntil ([&] { return ! player.isMoving() && shownIndex() == expected; }))
            << "shows " << shownIndex() << ", not " << expected;
        EXPECT_NEAR (player.getPosition(), expected * frameSeconds, 1e-3);
    }
}

TEST_F (FrameIndexClip, StepForwardShowsEachPictureInTurnAndNothingAfterTheLast)
{
    showPicture (40);
    // The head is the picture on screen: each step lets it go and shows the
    // next at once. Paused, the device still pulls (sound of the pictures
    // passed is let go) and the pump tops the queue up at its tick.
    juce::AudioBuffer<float> block (2, 512);
    const auto deviceAndView = [&]
    {
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        return shownIndex();
    };
    player.getFrameForDisplay();
    for (int expected = 41; expected < pictures; ++expected)
    {
        SCOPED_TRACE (expected);
        player.stepForward();
        ASSERT_TRUE (testing_support::waitUntil ([&] { return deviceAndView() == expected; }));
    }

    std::promise<std::pair<bool, bool>> result;
    player.stepForward();
    player.getFrameForDisplay();   // the last picture left the queue
    player.Step ([&] (VideoFrameRef f, std::exception_ptr e) { result.set_value ({ (bool) f, (bool) e }); });
    auto future = result.get_future();
    ASSERT_EQ (future.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (future.get(), std::make_pair (false, false)) << "after the last picture: no picture, no error";
}

TEST_F (FrameIndexClip, ResizeKeepsThePausedPicture)
{
    showPicture (17);
    ASSERT_TRUE (resizeAndWait (player, 80, 60));
    auto f = player.getFrameForDisplay();
    ASSERT_TRUE (f);
    EXPECT_EQ (frameIndexOf (*f), 17);
    EXPECT_EQ (f->width, 80);
    EXPECT_EQ (f->height, 60);
    EXPECT_FALSE (resizeAndWait (player, 80, 60)) << "same size: nothing to do";
    EXPECT_EQ (player.getCurrentFrameImage().getWidth(), 80);
}

TEST_F (FrameIndexClip, ResizeRightAfterOpeningStillShowsTheFirstPicture)
{
    // The view sets its size at its first layout, before anything was drawn.
    ASSERT_TRUE (resizeAndWait (player, 40, 30));
    EXPECT_EQ (shownIndex(), 0);
    player.stepForward();
    player.getFrameForDisplay();
    player.fillQueues();
    EXPECT_EQ (shownIndex(), 1);
}

TEST_F (FrameIndexClip, ResizesReturnWhileTheDecoderIsBusyAndTheNewestWins)
{
    showPicture (17);
    {
        // The pump rebuilds the pictures; the caller never waits for it.
        const HeldElsewhere decoderBusy (VideoPlayerLocks::decoder (player));
        EXPECT_TRUE (player.setOutputSize (64, 48, 1.0));
        EXPECT_TRUE (player.setOutputSize (96, 72, 1.0));
        EXPECT_FALSE (player.setOutputSize (96, 72, 1.0)) << "nothing changed";
        EXPECT_TRUE (player.isMoving());
        EXPECT_EQ (player.getOutputWidth(), 96);
    }
    waitForLanding();
    const auto frame = player.getFrameForDisplay();
    ASSERT_TRUE (frame);
    EXPECT_EQ (frame->width, 96);
    EXPECT_EQ (frame->height, 72);
    EXPECT_EQ (frameIndexOf (*frame), 17) << "the same picture at the new size";
    EXPECT_EQ (player.getPicturePool()->getWidth(), 96);
}

TEST_F (FrameIndexClip, ANewScaleAloneKeepsThePictureOnScreen)
{
    // The view asks for the clip's own size when it fits the screen: only the
    // scale is new, and the picture on screen is not decoded again for it.
    showPicture (17);
    const auto shown = player.getFrameForDisplay();
    ASSERT_TRUE (shown);

    EXPECT_TRUE (player.setOutputSize (160, 120, 2.0));
    EXPECT_EQ (player.getOutputScale(), 2.0);
    EXPECT_EQ (player.getFrameForDisplay().get(), shown.get()) << "the picture was made again";
    EXPECT_FALSE (player.setOutputSize (160, 120, 2.0)) << "same size and scale: nothing to do";
    EXPECT_EQ (shownIndex(), 17);
}

TEST_F (FrameIndexClip, SnapshotAtTheClipsOwnSizeWhateverTheViewAsked)
{
    ASSERT_TRUE (resizeAndWait (player, 64, 48));
    showPicture (17);
    const HeldElsewhere noRefill (VideoPlayerLocks::decoder (player));
    const int queued = player.getQueuedPictureCount();

    const auto image = player.getCurrentFrameImageAtNativeSize();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 160);
    EXPECT_EQ (image.getHeight(), 120);
    // Picture n has the grey level 16 + 3n in video range.
    const int level = (int) std::lround (image.getPixelAt (80, 60).getGreen() * 219.0 / 255.0 / 3.0);
    EXPECT_EQ (level, 17);
    EXPECT_EQ (shownIndex(), 17) << "the view's picture stays";
    EXPECT_EQ (player.getQueuedPictureCount(), queued);
    EXPECT_EQ (player.getOutputWidth(), 64);

    VideoPlayer closed;
    EXPECT_TRUE (closed.getCurrentFrameImageAtNativeSize().isNull());
}

TEST_F (FrameIndexClip, PicturesDecodedBeforeASeekAreNeverShownAfterIt)
{
    player.fillQueues();
    ASSERT_GT (player.getQueuedPictureCount(), 10);
    const auto pool = player.getPicturePool();
    // Nobody draws while the seek lands, and only the view takes pictures out.
    player.setPosition (40 * frameSeconds);
    waitForLanding();
    {
        const HeldElsewhere decoderBusy (VideoPlayerLocks::decoder (player));
        EXPECT_GT (pool->getUsedCount() - player.getQueuedPictureCount(), 10) << "the old pictures are still queued";
    }
    EXPECT_EQ (shownIndex(), 40);
    const HeldElsewhere decoderBusy (VideoPlayerLocks::decoder (player));
    EXPECT_LE (pool->getUsedCount() - player.getQueuedPictureCount(), 1) << "the view let the old ones go";
}

TEST (VideoPlayerSerials, SoundConvertedBeforeASeekIsNeverPlayedAfterIt)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("audio_aac.m4a"), nullptr));
    player.prepareToPlay (512, 48000.0);
    ASSERT_GT (player.getQueuedSoundCount(), 10);
    // Nobody pulls while the seek lands, and only the sound path takes sound out.
    player.setPosition (1.5);
    ASSERT_TRUE (testing_support::waitUntil ([&] { return ! player.isMoving(); }));
    player.play();
    juce::AudioBuffer<float> block (2, 512);
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
    EXPECT_NEAR (player.getPosition(), 1.5, 0.05) << "the block came from the new place";
}

TEST_F (FrameIndexClip, MovesWithNobodyDrawingNeverRunThePoolDry)
{
    ASSERT_TRUE (resizeAndWait (player, 3840, 2160));   // a pool of a few pictures
    const auto pool = player.getPicturePool();
    const int moves = 2 * pool->getCapacity();
    for (int i = 0; i < moves; ++i)
    {
        // Nobody takes the pictures these land on.
        player.setPosition ((i % 2 == 0 ? 30 : 20) * frameSeconds);
        waitForLanding();
        player.stepBackward();
        waitForLanding();
        ASSERT_TRUE (player.isOpen()) << "move " << i;
    }
    EXPECT_EQ (shownIndex(), 19);
}

TEST_F (FrameIndexClip, PicturesAreDecodedAheadWithNobodyPullingSound)
{
    // Each seek leaves the whole clip's sound behind, stale, for a sound path
    // that never comes: in the end more than the sound queue holds. The view
    // draws meanwhile, and lets the stale pictures go.
    for (int i = 0; i < 8; ++i)
    {
        player.setPosition ((i % 2) * 30 * frameSeconds);
        waitForLanding();
        ASSERT_EQ (shownIndex(), (i % 2) * 30);
        player.fillQueues();
    }
    player.setPosition (6 * frameSeconds);
    waitForLanding();
    player.fillQueues();
    EXPECT_GT (player.getQueuedPictureCount(), 10);
    EXPECT_EQ (shownIndex(), 6);
}
