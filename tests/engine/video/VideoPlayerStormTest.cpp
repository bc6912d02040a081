// A storm of random moves, as a new user tries a camera clip, against a
// drawing thread and a sound thread; then a seek to a picture's exact time
// and a burst of steps must land exactly where they say. On the player
// bench's 1080p H.264 and 4K HEVC 10-bit clips. Runs under ThreadSanitizer
// in CI, with a smaller storm.
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>

using namespace video_test;

namespace
{
   #if defined (__SANITIZE_THREAD__)
    constexpr int stormMoves = 600;
   #else
    constexpr int stormMoves = 3000;
   #endif

    /** Media times of the clip's pictures in microseconds, counted from the
        first, in showing order (from the container, without decoding). */
    std::vector<int64_t> pictureTimes (const juce::File& clip)
    {
        const auto lines = juce::StringArray::fromLines (probe (clip, { "-select_streams", "v:0", "-show_entries",
                                                                        "packet=pts_time", "-of", "csv=p=0" }));
        std::vector<int64_t> times;
        for (const auto& line : lines)
            if (line.trim().isNotEmpty())
                times.push_back (std::llround (line.getDoubleValue() * 1.0e6));
        std::sort (times.begin(), times.end());
        const int64_t first = times.empty() ? 0 : times.front();
        for (auto& t : times)
            t -= first;
        return times;
    }

    /** The view's render thread: draws all the time, and says what it showed. */
    class DrawingThread
    {
    public:
        explicit DrawingThread (VideoPlayer& p) : player (p), thread ([this] { run(); }) {}
        ~DrawingThread()   { stop = true; thread.join(); }

        /** Waits until two more draws have finished, so the last began after now. */
        bool drawTwiceMore() const
        {
            const auto target = draws.load() + 2;
            return testing_support::waitUntil ([&] { return draws.load() >= target; });
        }

        int64_t shownTime() const   { return shown.load(); }

    private:
        void run()
        {
            while (! stop)
            {
                if (const auto f = player.getFrameForDisplay())
                {
                    // Read the picture as an upload would.
                    int sum = 0;
                    for (int y = 0; y < f->height; y += 17)
                        sum += f->data[(size_t) y * (size_t) f->stride];
                    checksum += sum;
                    shown = f->timestamp;
                }
                ++draws;
                std::this_thread::yield();
            }
        }

        VideoPlayer& player;
        std::atomic<bool> stop { false };
        std::atomic<int64_t> shown { -1 }, draws { 0 }, checksum { 0 };
        std::thread thread;
    };

    /** The device's thread: pulls a block every couple of milliseconds. */
    class SoundThread
    {
    public:
        explicit SoundThread (VideoPlayer& p) : player (p), thread ([this] { run(); }) {}
        ~SoundThread()   { stop = true; thread.join(); }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, 512);
            while (! stop)
            {
                buffer.clear();
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        }

        VideoPlayer& player;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    /** One random move of a user trying every control. */
    void randomMove (VideoPlayer& player, juce::Random& random, double length)
    {
        static const int sizes[][2] = { { 640, 360 }, { 960, 540 }, { 1280, 720 }, { 480, 270 } };
        switch (random.nextInt (12))
        {
            case 0:  player.setPosition (random.nextDouble() * length); break;
            case 1:  player.setPosition (random.nextDouble() * length); break;
            case 2:  player.stepForward(); break;
            case 3:  player.stepBackward(); break;
            case 4:  player.play(); break;
            case 5:  player.stop(); break;
            case 6:  player.playWithStep (4); break;
            case 7:  player.playWithStep (1); break;
            case 8:
            {
                const auto& s = sizes[random.nextInt (4)];
                player.setOutputSize (s[0], s[1], 1.0 + random.nextInt (2));
                break;
            }
            case 9:  player.setTrimStart (random.nextDouble() * length * 0.3); break;
            case 10: player.setTrimEnd (length * (0.6 + 0.4 * random.nextDouble())); break;
            default: player.setGain ((float) random.nextDouble()); break;
        }
    }

    struct MoveStorm : ::testing::TestWithParam<const char*> {};
}

TEST_P (MoveStorm, ThenASeekAndStepsLandExactlyWhereTheySay)
{
    const auto clip = fixture (GetParam());
    const auto times = pictureTimes (clip);
    ASSERT_GT (times.size(), 60u);

    VideoPlayer player;
    ASSERT_TRUE (player.open (clip, nullptr));
    player.prepareToPlay (512, 48000.0);
    const double length = player.getLength();

    DrawingThread view (player);
    SoundThread device (player);

    juce::Random random (20261214);
    for (int i = 0; i < stormMoves; ++i)
    {
        randomMove (player, random, length);
        // Moves come faster than any of them lands, yet each thread gets its turns.
        if (i % 4 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ASSERT_TRUE (player.isOpen()) << "no failure closed the player";

    // Then: stop, seek to a picture's exact time, five steps forward and three
    // back. Each is asked while the decoder is busy, so none may wait for it.
    const auto askWhileTheDecoderIsBusy = [&] (std::function<void()> calls)
    {
        const HeldElsewhere decoderBusy (VideoPlayerLocks::decoder (player));
        auto asked = std::async (std::launch::async, calls);
        return asked.wait_for (testing_support::hangGuard) == std::future_status::ready;
    };
    const auto landedAndDrawn = [&]
    {
        return testing_support::waitUntil ([&] { return ! player.isMoving(); }) && view.drawTwiceMore();
    };

    player.stop();
    const size_t picture = 45;
    ASSERT_TRUE (askWhileTheDecoderIsBusy ([&] { player.setPosition (MediaClock::toSeconds (times[picture])); }))
        << "the seek waited for the decoder";
    ASSERT_TRUE (landedAndDrawn()) << "the seek never landed";
    EXPECT_NEAR ((double) view.shownTime(), (double) times[picture], 2.0);

    // The view takes forward steps from its queue while the steps back wait
    // for the decoder: together they still make two pictures on.
    ASSERT_TRUE (askWhileTheDecoderIsBusy ([&]
    {
        for (int i = 0; i < 5; ++i)
            player.stepForward();
        for (int i = 0; i < 3; ++i)
            player.stepBackward();
    })) << "a step waited for the decoder";
    ASSERT_TRUE (landedAndDrawn()) << "the steps never landed";
    const int64_t expected = times[picture + 2];
    EXPECT_NEAR ((double) view.shownTime(), (double) expected, 2.0) << "shown " << view.shownTime() << " us";
    EXPECT_NEAR (player.getPosition(), MediaClock::toSeconds (view.shownTime()), 1e-6) << "the position disagrees with the picture";
    EXPECT_TRUE (player.isOpen());
}

INSTANTIATE_TEST_SUITE_P (BenchClips, MoveStorm, ::testing::Values ("bench_1080p_gop30.mov", "bench_2160p_hevc10_gop60.mov"),
                          [] (const auto& info) { return std::string (info.index == 0 ? "H264_1080p" : "HEVC10_4K"); });
