// Playback is paced by the sound device whatever the view does: a view that
// stalls, or draws only now and then, costs pictures, never sound, and play
// ends where the sound reaches the trim end; and every clip steps and plays,
// whatever the size of its sound packets. The device pulls blocks at the pace
// of a clock the test keeps; the view's thread draws in step with it.
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

using namespace video_test;

// Named: the folder's sources are compiled together, and their file-local names meet.
namespace pacing_test
{
    constexpr int block = 512;
    constexpr double firstClick = 0.25, clickEvery = 0.5;   // video_clicks.mov

    /** The view's render thread in step with the device's clock (device time,
        microseconds): it makes each of its draws once the clock has reached
        it, except those that fall in its stall, and the device waits for the
        draws due before it pulls on. What the view sees is then the same on
        every run. */
    class SteppedView
    {
    public:
        SteppedView (VideoPlayer& p, int64_t every, int64_t stallFrom, int64_t stallFor)
            : player (p), drawEvery (every), stallStart (stallFrom), stallEnd (stallFrom + stallFor),
              thread ([this] { run(); })
        {}

        ~SteppedView()
        {
            {
                const std::lock_guard<std::mutex> l (lock);
                stopping = true;
            }
            changed.notify_all();
            thread.join();
        }

        /** Lets the view make the draws due up to device time t and waits for them. */
        bool drawUntil (int64_t t)
        {
            std::unique_lock<std::mutex> l (lock);
            due = t;
            changed.notify_all();
            return changed.wait_for (l, testing_support::hangGuard, [&] { return nextDraw > due; });
        }

        /** From now on the sound plays the clip from this media time on, the
            device's clock at t. */
        void soundPlaysFrom (int64_t t, int64_t media)
        {
            const std::lock_guard<std::mutex> l (lock);
            playedFrom = t;
            mediaFrom = media;
        }

        int64_t shownTime() const   { return shown.load(); }
        /** The most any picture drawn while playing lay behind the sound (media time, us). */
        int64_t worstLag() const    { return lag.load(); }

    private:
        void run()
        {
            std::unique_lock<std::mutex> l (lock);
            for (;;)
            {
                changed.wait (l, [&] { return stopping || nextDraw <= due; });
                if (stopping)
                    return;
                const int64_t at = nextDraw;
                const int64_t soundAt = mediaFrom + at - playedFrom;
                l.unlock();
                if (at < stallStart || at >= stallEnd)
                    draw (soundAt);
                l.lock();
                nextDraw = at + drawEvery;
                changed.notify_all();
            }
        }

        void draw (int64_t soundAt)
        {
            const bool playing = player.isPlaying();
            onScreen = player.getFrameForDisplay();
            if (! onScreen)
                return;
            shown = onScreen->timestamp;
            if (playing && player.isPlaying())
                lag = juce::jmax (lag.load(), soundAt - onScreen->timestamp);
        }

        VideoPlayer& player;
        const int64_t drawEvery, stallStart, stallEnd;
        std::mutex lock;
        std::condition_variable changed;
        int64_t due = -1, nextDraw = 0, playedFrom = 0, mediaFrom = 0;
        bool stopping = false;
        VideoFrameRef onScreen;
        std::atomic<int64_t> shown { -1 }, lag { 0 };
        std::thread thread;
    };

    /** What the device heard, in device samples. */
    struct Heard
    {
        std::vector<int64_t> clicks;
        int silentBlocks = 0;
        int64_t lastSounding = -1, ended = -1;
    };

    /** The device and the view around a player: each block the queues are
        topped up (the decode pump's work), the view makes the draws due and
        the device pulls. */
    class PacedRig
    {
    public:
        PacedRig (VideoPlayer& p, double drawEvery, double stallAt = 0.0, double stallFor = 0.0)
            : player (p), view (p, MediaClock::fromSeconds (drawEvery), MediaClock::fromSeconds (stallAt),
                                MediaClock::fromSeconds (stallFor))
        {}

        void play()
        {
            view.soundPlaysFrom (now(), MediaClock::fromSeconds (player.getPosition()));
            playedFrom = at;
            player.play();
        }

        /** Pulls blocks until the condition holds or the device's clock has
            run so many more seconds; whether it holds. */
        template <typename Condition>
        bool runUntil (Condition&& condition, double seconds)
        {
            const int64_t end = at + (int64_t) (seconds * rate);
            while (! condition())
            {
                if (at >= end || ! pullOne())
                    return false;
            }
            return true;
        }

        /** Pulls blocks for so many seconds of the device's clock; false when
            the view's thread hung. */
        bool runFor (double seconds)
        {
            runUntil ([] { return false; }, seconds);
            return ! failed;
        }

        /** Device samples since play. */
        int64_t sincePlay (int64_t sample) const   { return sample - playedFrom; }
        int64_t now() const                         { return MediaClock::ofSamples (at, rate); }

        SteppedView view;
        Heard heard;
        bool failed = false;

    private:
        bool pullOne()
        {
            player.fillQueues();
            if (! view.drawUntil (now()))
            {
                failed = true;
                ADD_FAILURE() << "the view's thread hung";
                return false;
            }
            const bool playing = player.isPlaying();
            if (! playing && heard.ended < 0 && at > playedFrom)
                heard.ended = sincePlay (at);
            buffer.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
            if (playing)
                listen();
            at += block;
            return true;
        }

        void listen()
        {
            const float* left = buffer.getReadPointer (0);
            for (int i = 0; i < block; ++i)
            {
                const int64_t t = sincePlay (at + i);
                const float v = std::abs (left[i]);
                if (v > 0.5f && (heard.clicks.empty() || t - heard.clicks.back() > (int64_t) (0.1 * rate)))
                    heard.clicks.push_back (t);
                if (v > 0.05f)
                    heard.lastSounding = t;
            }
            if (buffer.getMagnitude (0, 0, block) < 0.05f)
                ++heard.silentBlocks;
        }

        VideoPlayer& player;
        juce::AudioBuffer<float> buffer { 2, block };
        int64_t at = 0, playedFrom = 0;
    };

    struct StallRow
    {
        const char* what;
        const char* clip;
        double playFrom, trimEnd;   // trimEnd 0: the clip's own end
        double stallAt, stallFor;   // device seconds from play
        double drawEvery = 0.016;
    };
}

using namespace pacing_test;

TEST (PacedBySound, AStalledOrSlowViewCostsPicturesNeverSound)
{
    const StallRow rows[] = {
        { "0.3 s stall at 0.5 s",                    "video_clicks.mov", 0.0, 1.5, 0.5, 0.3 },
        { "1 s stall at 0.5 s",                      "video_clicks.mov", 0.0, 2.0, 0.5, 1.0 },
        { "2 s stall at 0.5 s",                      "video_clicks.mov", 0.0, 3.0, 0.5, 2.0 },
        { "2.5 s stall at 0.5 s",                    "video_clicks.mov", 0.0, 3.5, 0.5, 2.5 },
        { "1 s stall from the start of play",        "video_clicks.mov", 0.0, 1.5, 0.0, 1.0 },
        { "0.3 s stall across the trim end",         "video_clicks.mov", 2.0, 2.5, 0.3, 0.3 },
        { "2 s stall across the trim end",           "video_clicks.mov", 1.0, 2.5, 1.0, 2.0 },
        { "2.5 s stall across the clip's end",       "video_clicks.mov", 4.5, 0.0, 0.5, 2.5 },
        { "draws every 400 ms",                      "video_clicks.mov", 0.0, 2.5, 0.0, 0.0, 0.4 },
        { "draws every 700 ms",                      "video_clicks.mov", 0.0, 2.5, 0.0, 0.0, 0.7 },
        { "no sound: 1 s stall across the trim end", "video_nosound.mov", 0.0, 1.5, 1.0, 1.0 },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        VideoPlayer player;
        ASSERT_TRUE (player.open (fixture (r.clip), nullptr));
        // A full-screen view's picture size: few pictures fit ahead of the screen.
        ASSERT_TRUE (resizeAndWait (player, 1920, 1080));
        player.prepareToPlay (block, rate);
        const double trimEnd = r.trimEnd > 0.0 ? r.trimEnd : player.getLength();
        player.setTrimEnd (trimEnd);
        player.setPosition (r.playFrom);
        ASSERT_TRUE (testing_support::waitUntil ([&] { return ! player.isMoving(); }));
        const double picture = player.getStreamInfo().frameDurationUs / 1.0e6;

        PacedRig rig (player, r.drawEvery, r.stallAt, r.stallFor);
        rig.play();
        // Past the trim end, the stall and a draw after them.
        const double playSeconds = trimEnd - r.playFrom;
        ASSERT_TRUE (rig.runFor (juce::jmax (playSeconds, r.stallAt + r.stallFor) + 0.1 + r.drawEvery));

        const auto& heard = rig.heard;
        const auto expectedEnd = (int64_t) std::llround (playSeconds * rate);
        EXPECT_NEAR ((double) heard.ended, (double) expectedEnd, block) << "play ended away from the trim end (samples)";
        if (juce::String (r.clip) == "video_clicks.mov")
        {
            EXPECT_EQ (heard.silentBlocks, 0) << "blocks without sound while playing";
            const int first = (int) std::ceil ((r.playFrom - firstClick) / clickEvery);
            const int last = (int) std::ceil ((trimEnd - firstClick) / clickEvery) - 1;
            EXPECT_EQ ((int) heard.clicks.size(), last - first + 1) << "clicks heard";
            // Each click where its time in the clip says, from where play began.
            for (size_t i = 0; i < heard.clicks.size(); ++i)
                EXPECT_NEAR ((double) heard.clicks[i], (firstClick + (first + (int) i) * clickEvery - r.playFrom) * rate, block)
                    << "click " << i << " heard at " << heard.clicks[i] << " samples from play";
            EXPECT_NEAR ((double) heard.lastSounding + 1.0, (double) expectedEnd, block) << "the sound ended away from the trim end";
        }

        // Pictures the view was too late for were dropped: every picture it
        // drew while playing was the sound's, and it stopped on the trim end's.
        EXPECT_LE (rig.view.worstLag() / 1.0e6, 3 * picture) << "the picture fell behind the sound";
        EXPECT_NEAR (rig.view.shownTime() / 1.0e6, trimEnd, 2 * picture) << "the picture where play ended";
        EXPECT_NEAR (player.getPosition(), trimEnd, 2 * picture);
    }
}

TEST (PacedBySound, AClipWithLongSoundPacketsStepsAndPlays)
{
    // Each of its sound packets holds 8 s: one fills most of the sound queue.
    struct Row { const char* what; double seekTo; int steps; };
    for (const auto& r : { Row { "played straight after opening", 0.0, 0 }, Row { "ten steps, then play", 0.0, 10 },
                           Row { "a seek into a packet, two steps, then play", 5.0, 2 } })
    {
        SCOPED_TRACE (r.what);
        VideoPlayer player;
        ASSERT_TRUE (player.open (fixture ("video_long_tone_large_sound_packets.mov"), nullptr));
        player.prepareToPlay (block, rate);
        const auto picture = player.getStreamInfo().frameDurationUs;

        const int64_t from = MediaClock::fromSeconds (r.seekTo);
        player.setPosition (r.seekTo);
        PacedRig rig (player, 0.016);
        ASSERT_TRUE (rig.runUntil ([&] { return rig.view.shownTime() == from; }, 1.0)) << "no first picture";
        for (int i = 1; i <= r.steps; ++i)
        {
            player.stepForward();
            ASSERT_TRUE (rig.runUntil ([&] { return rig.view.shownTime() == from + i * picture; }, 2.0))
                << "step " << i << " shows " << rig.view.shownTime() << " us";
        }

        rig.play();
        ASSERT_TRUE (rig.runFor (3.0));
        EXPECT_TRUE (player.isPlaying());
        EXPECT_EQ (rig.heard.silentBlocks, 0) << "blocks without sound while playing";
        EXPECT_LE (rig.view.worstLag(), 3 * picture) << "the picture fell behind the sound";
        EXPECT_NEAR ((double) rig.view.shownTime(), (double) (from + (r.steps + 30) * picture), 2.0 * (double) picture)
            << "the picture after 3 s of play";
    }
}
