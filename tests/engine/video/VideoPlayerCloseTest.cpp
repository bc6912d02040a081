// Closing a clip, or the device letting go of the sound, never waits for a
// decoding in flight: a seek on a 4K HEVC clip decodes up to a whole group
// of pictures, and the message thread that closes must not wait for it.
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <future>

using namespace video_test;

TEST (VideoPlayerClose, ClosingOrReleasingDuringA4KSeekReturnsWhileItsDecodingIsHeld)
{
    struct Row { const char* what; bool close; };
    for (const auto& r : { Row { "close", true }, Row { "releaseResources", false } })
    {
        SCOPED_TRACE (r.what);
        // The seek's decoding stops at a latch, as a slow picture would hold it.
        std::promise<void> entered, letGo;
        const auto latch = letGo.get_future().share();
        std::atomic<bool> armed { false }, decoding { false };
        VideoPlayer player;
        VideoPlayerLocks::probeMoveDecoding (player, [&]
        {
            if (! armed.exchange (false))
                return;
            decoding = true;
            entered.set_value();
            latch.wait();
            decoding = false;
        });
        ASSERT_TRUE (player.open (fixture ("bench_2160p_hevc10_gop60.mov"), nullptr));
        player.prepareToPlay (512, rate);

        armed = true;
        player.setPosition (2.5);   // key pictures 2 s apart: decodes from 2 s on
        ASSERT_EQ (entered.get_future().wait_for (testing_support::hangGuard), std::future_status::ready)
            << "the seek never decoded";

        // Should the call wait for the seek after all, a guard lets the
        // decoding go on, so the failure ends instead of hanging.
        std::promise<void> called;
        std::thread guard ([&, done = called.get_future()] { done.wait_for (testing_support::hangGuard); letGo.set_value(); });
        if (r.close)
            player.close();
        else
            player.releaseResources();
        const bool returnedWhileDecoding = decoding.load();
        called.set_value();
        guard.join();
        EXPECT_TRUE (returnedWhileDecoding) << "it waited for the seek's decoding";

        // Once the decoding has returned, the player carries on from there.
        if (r.close)
        {
            EXPECT_FALSE (player.isOpen());
            ASSERT_TRUE (testing_support::waitUntil ([&] { return player.hasLetGoOfFile(); }));
            EXPECT_TRUE (player.open (fixture ("video_h264_aac.mov"), nullptr));
        }
        else
        {
            EXPECT_TRUE (testing_support::waitUntil ([&] { return ! player.isMoving(); })) << "the seek never landed";
            EXPECT_TRUE (player.isOpen());
        }
    }
}
