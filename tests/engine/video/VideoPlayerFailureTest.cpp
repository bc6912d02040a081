// Failures met after opening: reads that say "try again", and decoding
// failures on the player's own threads.
#include "VideoPlayerTestSupport.h"
#include "engine/video/VideoPlayerInternals.h"

#include <gtest/gtest.h>

#include <future>

using namespace video_test;

TEST (VideoPlayerRead, RetriesOnlyTryAgainAndNotForEver)
{
    using VideoPlayerInternals::maxReadRetries;
    enum class Outcome { packet, end, throws };
    struct Row { const char* what; int tryAgains; int then; bool closing; Outcome outcome; int calls; };

    for (const auto& r : { Row { "a few try-agains, then a packet", 3, 0, false, Outcome::packet, 4 },
                           Row { "the end", 0, AVERROR_EOF, false, Outcome::end, 1 },
                           Row { "try again for ever", 1 << 30, 0, false, Outcome::throws, maxReadRetries + 1 },
                           Row { "an I/O error after try-agains", 2, AVERROR (EIO), false, Outcome::throws, 3 },
                           Row { "damaged data", 0, AVERROR_INVALIDDATA, false, Outcome::throws, 1 },
                           Row { "try again while closing", 5, 0, true, Outcome::throws, 1 } })
    {
        SCOPED_TRACE (r.what);
        int calls = 0;
        const auto read = [&] { return ++calls <= r.tryAgains ? AVERROR (EAGAIN) : r.then; };
        const auto atEnd = [] { return false; };
        const auto keepTrying = [&] { return ! r.closing; };

        Outcome got = Outcome::throws;
        try
        {
            got = VideoPlayerInternals::readWithRetry (read, atEnd, keepTrying, std::chrono::milliseconds (0))
                      ? Outcome::packet : Outcome::end;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_FALSE (std::string (e.what()).empty());
        }
        EXPECT_EQ (got, r.outcome);
        EXPECT_EQ (calls, r.calls);
    }
}

namespace
{
    bool waitUntilClosed (VideoPlayer& player)
    {
        return testing_support::waitUntil ([&] { return ! player.isOpen(); });
    }

    /** Opens the clip at 4K pictures (the pool then lends 16) and borrows every
        picture the pool has left, so the player's next decode fails. */
    std::vector<VideoFrameRef> openWithAnEmptyPool (VideoPlayer& player)
    {
        std::vector<VideoFrameRef> held;
        EXPECT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
        resizeAndWait (player, 3840, 2160);
        const auto pool = player.getPicturePool();
        EXPECT_EQ (pool->getCapacity(), 16);
        while (auto f = pool->getFrame())
            held.push_back (std::move (f));
        return held;
    }
}

TEST (VideoPlayerFailure, AStepFailureReachesItsCallbackAndClosesOnTheMessageThread)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
    ASSERT_TRUE (resizeAndWait (player, 3840, 2160));
    const auto pool = player.getPicturePool();
    std::vector<VideoFrameRef> held;
    int queued = 0;

    std::promise<std::pair<bool, std::string>> result;
    {
        // The pump decodes nothing until the step is asked, which then goes
        // before its next picture: the step is what meets the empty pool.
        const HeldElsewhere decoderBusy (VideoPlayerLocks::decoder (player));
        // Stepped down to one queued picture, so the step is within its limit.
        while (player.getQueuedPictureCount() > 1)
        {
            player.stepForward();
            player.getFrameForDisplay();
        }
        queued = player.getQueuedPictureCount();
        ASSERT_EQ (queued, 1);
        while (auto f = pool->getFrame())
            held.push_back (std::move (f));
        player.Step ([&] (VideoFrameRef f, std::exception_ptr e)
        {
            std::string text;
            try { if (e) std::rethrow_exception (e); }
            catch (const std::exception& x) { text = x.what(); }
            result.set_value ({ (bool) f, text });
        });
    }
    auto future = result.get_future();
    ASSERT_EQ (future.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    const auto [gotPicture, text] = future.get();
    EXPECT_FALSE (gotPicture);
    EXPECT_EQ (text, "Player unable to get a new frame from factory");
    EXPECT_FALSE (player.isOpen()) << "the player stops at once";

    // The pump cannot join itself: the close arrives through the message thread.
    EXPECT_EQ (player.getQueuedPictureCount(), queued);
    deliverMessages();
    EXPECT_EQ (player.getQueuedPictureCount(), 0) << "closed, queues emptied";
    held.clear();
    EXPECT_EQ (pool->getUsedCount(), 0);
}

TEST (VideoPlayerFailure, AFillThreadFailureStopsPlayingAndTellsTheListeners)
{
    VideoPlayer player;
    ChangeCounter changes;
    player.addChangeListener (&changes);
    ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
    ASSERT_TRUE (resizeAndWait (player, 3840, 2160));
    player.prepareToPlay (512, 48000.0);
    player.play();
    // Meanwhile the decode pump tops the queue up to its 4K limit, the fewest
    // pictures ahead it keeps, and one more (the bound only guards against a
    // hang: a loaded machine scales 4K pictures slowly).
    const int full = VideoPlayerInternals::minimumPicturesAhead + 1;
    for (int i = 0; i < 1000 && (changes.count == 0 || player.getQueuedPictureCount() < full); ++i)
        deliverMessages();
    ASSERT_EQ (changes.count, 1);
    ASSERT_EQ (player.getQueuedPictureCount(), full);

    const auto pool = player.getPicturePool();
    std::vector<VideoFrameRef> held;
    {
        // Nothing is decoded until the pool is empty.
        const HeldElsewhere decoderBusy (VideoPlayerLocks::decoder (player));
        ASSERT_TRUE (player.getFrameForDisplay());   // one on screen, room for one more
        while (auto f = pool->getFrame())
            held.push_back (std::move (f));
    }
    juce::AudioBuffer<float> block (2, 512);
    testing_support::waitUntil ([&]
    {
        // The device takes the sound meanwhile, so decoding goes on to the
        // next picture, which finds the pool empty.
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        return ! player.isOpen();
    });
    ASSERT_FALSE (player.isOpen());
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getQueuedPictureCount(), full - 1) << "the worker leaves the close to the message thread";
    deliverMessages();
    EXPECT_EQ (changes.count, 2) << "the stop is announced";
    EXPECT_EQ (player.getQueuedPictureCount(), 0);
    player.removeChangeListener (&changes);
    held.clear();
    EXPECT_EQ (pool->getUsedCount(), 0);

    // A failure in a caller's own fill call closes at once instead of throwing.
    held = openWithAnEmptyPool (player);
    EXPECT_FALSE (player.fillQueues());
    EXPECT_FALSE (player.isOpen());
}

TEST (VideoPlayerFailure, APlayerGoneBeforeItsPostedCloseArrivesIsLeftAlone)
{
    std::vector<VideoFrameRef> held;
    {
        VideoPlayer player;
        held = openWithAnEmptyPool (player);
        player.Step ({});
        ASSERT_TRUE (waitUntilClosed (player));
    }   // destroyed with the close still waiting in the message queue
    deliverMessages();
    held.clear();
}

TEST (VideoPlayerFailure, APostedCloseLeavesAFileOpenedMeanwhileAlone)
{
    VideoPlayer player;
    auto held = openWithAnEmptyPool (player);
    player.Step ({});
    ASSERT_TRUE (waitUntilClosed (player));

    // The user opens another clip before the failure's close is delivered.
    player.close();
    held.clear();
    ASSERT_TRUE (player.open (fixture ("video_h264_aac.mov"), nullptr));
    deliverMessages();
    EXPECT_TRUE (player.isOpen());
}
