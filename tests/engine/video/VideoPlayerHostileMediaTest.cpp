// Files a user (or an attacker) may hand the player under a ".mov" name: each
// is refused with a clear error or plays what is there, without a crash, a
// hang or pictures beyond the budget.
#include "VideoPlayerTestSupport.h"
#include "engine/video/MediaLimits.h"
#include "support/HostileMedia.h"

#include <gtest/gtest.h>

using namespace video_test;
using namespace testing_support;

namespace
{
    /** Opens the file and, when it opens, plays and renders through all of it. */
    void playWhatIsThere (VideoPlayer& player)
    {
        player.prepareToPlay (1024, 48000.0);
        player.play();
        // At most 300 rounds of filling, stepping and drawing, so a file that never reaches its
        // end cannot hang the test; the loop also stops early once the player has closed the file
        // itself.
        for (int i = 0; i < 300 && player.isOpen(); ++i)
        {
            player.fillQueues();
            player.stepForward();
            player.getFrameForDisplay();
            player.getCurrentFrameImage();
        }
        // After the pictures, a seek to the middle and a step back run the move paths. Offline
        // render from the start then asks pullSound for 48000 * 2 samples, which is two seconds at
        // the rate prepared above.
        player.setPosition (player.getLength() / 2);
        player.stepBackward();
        player.setOfflineRender (true);
        player.setPosition (0.0);
        pullSound (player, 48000 * 2);
    }
}

TEST (VideoPlayerHostileMedia, RefusedWithAClearErrorOrPlayedWithoutHangOrExcess)
{
    testing_support::TempFolder temp;
    const auto rows = makeHostileMedia (temp.get());
    // An empty list would let the loop below pass without checking anything, so it is ruled out
    // first.
    ASSERT_FALSE (rows.empty());

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // A fresh player for each row keeps one file's state from carrying into the next.
        VideoPlayer player;
        std::string error;
        const bool opened = player.open (r.file, &error);
        // Rows marked mustBeRefused must fail to open, leave a non-empty error containing their
        // errorContains text, and leave the player closed. Other rows may still fail to open, but
        // only with an error.
        if (r.mustBeRefused)
        {
            EXPECT_FALSE (opened);
            EXPECT_FALSE (error.empty());
            EXPECT_NE (error.find (r.errorContains), std::string::npos) << error;
            EXPECT_FALSE (player.isOpen());
            continue;
        }
        if (! opened)
        {
            EXPECT_FALSE (error.empty());
            continue;
        }
        // A file that opened is played through. Then its picture pool, when it made one, must hold
        // no more bytes than the default budget: its capacity times the bytes of one picture at
        // the pool's own size.
        playWhatIsThere (player);
        const auto pool = player.getPicturePool();
        if (pool != nullptr)
            EXPECT_LE (pool->getCapacity() * FrameFactory::bytesPerPicture (pool->getWidth(), pool->getHeight()),
                       FrameFactory::defaultByteBudget);
        player.close();
    }
}

TEST (VideoPlayerHostileMedia, PicturesOfEverySizeAllowedStayWithinTheBudget)
{
    struct Size { int width, height; };
    // The sizes cover 8K both ways up, a 16384 x 2025 strip, 4K and a 2 x 2 picture. Each must be
    // allowed, and its pool must keep at least minimumFrames pictures while staying within the
    // byte budget.
    for (const auto& s : { Size { 7680, 4320 }, Size { 4320, 7680 }, Size { 3840, 2160 }, Size { 16384, 2025 }, Size { 2, 2 } })
    {
        SCOPED_TRACE (std::to_string (s.width) + " x " + std::to_string (s.height));
        ASSERT_TRUE (MediaLimits::isPictureSizeAllowed (s.width, s.height));
        const auto pool = FrameFactory::create (s.width, s.height);
        EXPECT_GE (pool->getCapacity(), FrameFactory::minimumFrames);
        EXPECT_LE (pool->getCapacity() * FrameFactory::bytesPerPicture (s.width, s.height), FrameFactory::defaultByteBudget);
    }
}

TEST (VideoPlayerHostileMedia, ContainerNumbersOutsideSaneRangesAreRefused)
{
    struct Row { const char* what; std::function<void()> check; bool refused; };
    // This millisecond time base is shared by the duration rows, which capture it by copy ([=]).
    const AVRational ms { 1, 1000 };
    const Row rows[] = {
        { "8K picture", [] { MediaLimits::requirePictureSize (7680, 4320); }, false },
        { "8K picture on its side", [] { MediaLimits::requirePictureSize (4320, 7680); }, false },
        { "one pixel more than 8K", [] { MediaLimits::requirePictureSize (7681, 4320); }, true },
        { "a side past 16384", [] { MediaLimits::requirePictureSize (16385, 16); }, true },
        { "no width", [] { MediaLimits::requirePictureSize (0, 480); }, true },
        { "negative height", [] { MediaLimits::requirePictureSize (640, -480); }, true },
        { "time base 1/90000", [] { MediaLimits::requireTimeBase ({ 1, 90000 }); }, false },
        { "time base 1001/30000", [] { MediaLimits::requireTimeBase ({ 1001, 30000 }); }, false },
        { "time base 0/1", [] { MediaLimits::requireTimeBase ({ 0, 1 }); }, true },
        { "time base 1/0", [] { MediaLimits::requireTimeBase ({ 1, 0 }); }, true },
        { "time base of minutes", [] { MediaLimits::requireTimeBase ({ 60, 1 }); }, true },
        { "time base finer than a nanosecond", [] { MediaLimits::requireTimeBase ({ 1, 2000000000 }); }, true },
        { "29.97 pictures a second", [] { MediaLimits::frameDurationMicroseconds ({ 30000, 1001 }); }, false },
        { "1000 pictures a second", [] { MediaLimits::frameDurationMicroseconds ({ 1000, 1 }); }, false },
        { "5000 pictures a second", [] { MediaLimits::frameDurationMicroseconds ({ 5000, 1 }); }, true },
        { "a picture a minute", [] { MediaLimits::frameDurationMicroseconds ({ 1, 60 }); }, true },
        { "no frame rate", [] { MediaLimits::frameDurationMicroseconds ({ 0, 1 }); }, true },
        { "an hour in milliseconds", [=] { MediaLimits::durationMicroseconds (3600000, ms, AV_NOPTS_VALUE); }, false },
        { "no stream duration: the container's", [=] { MediaLimits::durationMicroseconds (AV_NOPTS_VALUE, ms, 5000000); }, false },
        { "no duration at all", [=] { MediaLimits::durationMicroseconds (AV_NOPTS_VALUE, ms, AV_NOPTS_VALUE); }, true },
        { "a year", [=] { MediaLimits::durationMicroseconds (365ll * 24 * 3600 * 1000, ms, AV_NOPTS_VALUE); }, true },
        { "the largest count there is", [=] { MediaLimits::durationMicroseconds (INT64_MAX, { 1, 1 }, AV_NOPTS_VALUE); }, true },
    };
    // Rows marked refused must throw std::runtime_error; the other rows must not throw at all.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        if (r.refused)
            EXPECT_THROW (r.check(), std::runtime_error);
        else
            EXPECT_NO_THROW (r.check());
    }

    // 1001/30000 s is 33366.67 us. The expected 33366 means the duration is cut down to whole
    // microseconds, not rounded.
    EXPECT_EQ (MediaLimits::frameDurationMicroseconds ({ 30000, 1001 }), 33366);
    // 12345 ticks of 1 ms each come to 12345000 us.
    EXPECT_EQ (MediaLimits::durationMicroseconds (12345, ms, AV_NOPTS_VALUE), 12345000);
    // The thread count for an 8K picture, times one 4-byte-per-pixel picture per thread, must fit
    // decoderBufferBudget. The count must still be at least one thread, for 8K and for a 64 x 64
    // picture alike.
    EXPECT_LE (MediaLimits::decoderThreadsFor (7680, 4320) * 7680ll * 4320 * 4, MediaLimits::decoderBufferBudget);
    EXPECT_GE (MediaLimits::decoderThreadsFor (7680, 4320), 1);
    EXPECT_GE (MediaLimits::decoderThreadsFor (64, 64), 1);
}
