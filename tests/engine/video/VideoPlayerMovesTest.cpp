// Moves against the threads that meet them: frame steps in the mailbox, a
// consumer's decisions against a move that came while it was inside its
// pull, and a closing file's moves and closes against the next open. On the
// frame-index clip (picture n has brightness 16 + 3n, 29.97 fps, a key
// picture every 12).
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

using namespace video_test;
using Interleave = VideoPlayerInterleavings;

namespace
{
    struct PlayerMoves : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
            player.prepareToPlay (512, 48000.0);
        }

        /** The picture a paused view shows now. */
        int shownIndex()
        {
            auto f = player.getFrameForDisplay();
            return f ? frameIndexOf (*f) : -1;
        }

        /** The picture the view settles on once the moves have landed: each
            draw must show the same one, a step is never taken by a draw. */
        int settledIndex()
        {
            EXPECT_TRUE (testing_support::waitUntil ([this] { return ! player.isMoving(); }));
            player.fillQueues();
            const int first = shownIndex();
            for (int draw = 0; draw < 3; ++draw)
            {
                player.fillQueues();
                EXPECT_EQ (shownIndex(), first) << "the paused picture moved on by itself";
            }
            return first;
        }

        void showPicture (int n)
        {
            player.setPosition (n * frameSeconds);
            ASSERT_EQ (settledIndex(), n);
        }

        VideoPlayer player;
    };
}

TEST_F (PlayerMoves, ForwardStepsAddUpASeekReplacesThemAndCloseDropsThem)
{
    // Keys pressed between two draws: F a step forward, B a step back, a
    // number a seek to that picture, C closing and opening the clip again,
    // W the moves asked so far landing before the next key.
    struct Row { const char* keys; int shown; };
    for (const auto& r : { Row { "F", 21 }, Row { "FF", 22 }, Row { "FFFB", 22 }, Row { "FB", 20 },
                           Row { "F 30", 30 }, Row { "FF 30", 30 }, Row { "30 F", 31 }, Row { "30 W F", 31 },
                           Row { "30 W FF", 32 }, Row { "BFF", 21 }, Row { "FC", 0 }, Row { "FFC", 0 } })
    {
        SCOPED_TRACE (r.keys);
        if (! player.isOpen())
            ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
        showPicture (20);
        for (const auto& key : juce::StringArray::fromTokens (r.keys, " ", ""))
        {
            if (key[0] >= '0' && key[0] <= '9')
            {
                player.setPosition (key.getIntValue() * frameSeconds);
                continue;
            }
            for (auto c : key)
            {
                if (c == 'F')
                    player.stepForward();
                else if (c == 'B')
                    player.stepBackward();
                else if (c == 'W')
                    ASSERT_TRUE (testing_support::waitUntil ([this] { return ! player.isMoving(); }));
                else if (c == 'C')
                {
                    player.close();
                    ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
                }
            }
        }
        EXPECT_EQ (settledIndex(), r.shown);
    }
}

TEST_F (PlayerMoves, AConsumerInsideItsPullWhenASeekComesDecidesNothingFromWhatItRead)
{
    // The whole clip is decoded and queued, and play is on: the end of the
    // file is marked, as for a short clip under the fill limit.
    player.fillQueues();
    player.play();
    ASSERT_TRUE (player.isPlaying());
    ASSERT_TRUE (player.getFrameForDisplay()) << "the first picture is shown and leaves the queue";

    struct Row { bool seekWhileInside; bool ended; };
    for (const auto& r : { Row { false, true }, Row { true, false } })
    {
        SCOPED_TRACE (r.seekWhileInside);
        auto seen = Interleave::consumerEnters (player);
        if (r.seekWhileInside)
        {
            // A seek while the view is inside its pull; the
            // decoding thread has begun the move, the view has not looked since.
            const HeldElsewhere moveNotLandedYet (VideoPlayerLocks::reconfigure (player));
            player.setPosition (10 * frameSeconds);
            Interleave::moveMarksQueuesStale (player);
            EXPECT_EQ (Interleave::viewFindsPlayEnded (player, seen), r.ended) << "the view stopped play on stale queues";
        }
        else
        {
            // Nothing came: everything queued was let go, and the file is read
            // to its end, so play has ended.
            Interleave::moveMarksQueuesStale (player);
            seen = Interleave::consumerEnters (player);
            EXPECT_EQ (Interleave::viewFindsPlayEnded (player, seen), r.ended);
        }
    }
}

TEST_F (PlayerMoves, APictureOrSoundClockOlderThanASeekNeverTakesItsPosition)
{
    VideoPlayer recording;
    ASSERT_TRUE (recording.open (fixture ("audio_aac.m4a"), nullptr));
    recording.prepareToPlay (512, 48000.0);
    showPicture (20);

    // The consumer was inside its pull, about to write the position of what it
    // shows (the picture on screen, the sound clock at 0), when the seek came.
    struct Row { VideoPlayer* player; double old, target; };
    for (const auto& r : { Row { &player, 20 * frameSeconds, 30 * frameSeconds }, Row { &recording, 0.0, 1.5 } })
    {
        SCOPED_TRACE (r.target);
        auto seen = Interleave::consumerEnters (*r.player);
        {
            const HeldElsewhere moveNotLandedYet (VideoPlayerLocks::reconfigure (*r.player));
            r.player->setPosition (r.target);
            Interleave::consumerSetsPosition (*r.player, r.old, seen);
            EXPECT_NEAR (r.player->getPosition(), r.target, 1e-6) << "the position went back to the old place";
        }
        ASSERT_TRUE (testing_support::waitUntil ([&] { return ! r.player->isMoving(); }));
    }

    // Back to the old place: a move, not taken for where the player already is.
    player.setPosition (20 * frameSeconds);
    EXPECT_EQ (settledIndex(), 20);
}

TEST_F (PlayerMoves, AnOpenInheritsNothingFromTheFileBeforeIt)
{
    struct Row { bool lateSeek, lateClose; };
    for (const auto& r : { Row { true, false }, Row { false, true }, Row { true, true } })
    {
        SCOPED_TRACE (juce::String (r.lateSeek ? "late seek " : "") + (r.lateClose ? "late close" : ""));
        if (! player.isOpen())
            ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
        showPicture (20);
        const auto closing = Interleave::openGeneration (player);
        if (r.lateClose)
            Interleave::workerFails (player);   // its close waits on the message thread
        player.close();

        // Asked of the file that closed, reaching the player after it closed.
        if (r.lateSeek)
            EXPECT_FALSE (Interleave::seekArrivesFor (player, closing, 30 * frameSeconds));
        ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
        deliverMessages();

        EXPECT_TRUE (player.isOpen()) << "the old file's close closed the new one";
        EXPECT_FALSE (player.isMoving());
        EXPECT_EQ (settledIndex(), 0) << "the new file opened somewhere else than at its start";
        player.setPosition (12 * frameSeconds);
        EXPECT_EQ (settledIndex(), 12) << "the new file's reads were interrupted";
    }
}
