// The sound a render pulls is the file's whole sound: its blocks are short
// only at the end, however the decoder's reaching it meets the render.
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

using namespace video_test;

namespace
{
    /** The first 1024-sample window before the sound's last sample that is
        silent, or -1 when the tone runs without a gap to its end. */
    int firstGapBeforeTheEnd (const juce::AudioBuffer<float>& sound)
    {
        int last = sound.getNumSamples() - 1;
        while (last >= 0 && std::abs (sound.getSample (0, last)) < 1e-4f)
            --last;
        for (int i = 0; i + 1024 <= last - 1024; i += 1024)
            if (sound.getMagnitude (0, i, 1024) < 0.05f)
                return i;
        return -1;
    }

    int lastSoundingSample (const juce::AudioBuffer<float>& sound)
    {
        int last = sound.getNumSamples() - 1;
        while (last >= 0 && std::abs (sound.getSample (0, last)) < 1e-4f)
            --last;
        return last;
    }
}

TEST (VideoPlayerRender, ABlockIsShortOnlyWhenNothingMoreWillCome)
{
    // The pump reaches the file's end and is held at each of its steps while
    // a render waits on another thread for the last sound. The render is at
    // another rate than the clip's, so the converter holds a tail to the end.
    using Step = VideoPlayerLocks::EndStep;
    struct Row { const char* what; bool hold; Step step; };
    const Row rows[] = {
        { "nothing held", false, Step::readTheEnd },
        { "the end read", true, Step::readTheEnd },
        { "the decoder's tail queued", true, Step::decoderTailQueued },
        { "the converter's tail queued", true, Step::tailQueued },
        { "the end marked", true, Step::endMarked },
    };
    constexpr double renderRate = 44100.0;

    int lastSample = -1;   // where the sound ends with nothing held
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // What the probe holds outlives the player: a close returns before
        // the decoding thread has left its round, and the player's end joins it.
        std::atomic<bool> armed { false }, heldNow { false };
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        VideoPlayer player;
        VideoPlayerLocks::probeEndSteps (player, [&, step = r.step] (Step s)
        {
            if (s != step || ! armed.exchange (false))
                return;
            heldNow = true;
            released.wait();
        });

        ASSERT_TRUE (player.open (fixture ("video_short_pictures_long_tone.mov"), nullptr));
        player.setAudioOnly (true);
        player.setTrimEnd (40.0);
        player.prepareToPlay (4096, renderRate);

        // Far enough from the end that the seek alone does not reach it.
        player.setPosition (16.0);
        ASSERT_TRUE (testing_support::waitUntil ([&] { return ! player.isMoving(); }));
        armed = r.hold;

        // The device plays some, so the pump tops the queue up to the end.
        const int played = 80 * 4096;
        player.play();
        juce::AudioBuffer<float> block (2, 4096);
        for (int i = 0; i < played / 4096; ++i)
        {
            block.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 4096));
        }
        player.stop();
        if (r.hold)
            ASSERT_TRUE (testing_support::waitUntil ([&] { return heldNow.load(); })) << "the pump reached the end";

        const int expected = (int) ((30.0 - 16.0) * renderRate) - played;
        const uint64_t waitsBefore = VideoPlayerLocks::renderWaits (player);
        std::atomic<bool> renderDone { false };
        juce::AudioBuffer<float> sound;
        std::thread render ([&]
        {
            player.setOfflineRender (true);
            player.play();
            sound = pullSound (player, expected + 3 * 4096);
            renderDone = true;
        });

        // The render has used up what was queued and waits for the rest (or,
        // past the mark, finished).
        EXPECT_TRUE (testing_support::waitUntil ([&]
        {
            return renderDone.load() || VideoPlayerLocks::renderWaits (player) >= waitsBefore + 3;
        }));
        release.set_value();
        EXPECT_TRUE (testing_support::waitUntil ([&] { return renderDone.load(); })) << "the render ended";
        player.close();   // a render that never ends returns once the file is closed
        render.join();

        EXPECT_EQ (firstGapBeforeTheEnd (sound), -1) << "a block came back short before the end";
        EXPECT_NEAR (lastSoundingSample (sound), expected, 480) << "the sound runs to the file's end";
        if (lastSample < 0)
            lastSample = lastSoundingSample (sound);
        EXPECT_EQ (lastSoundingSample (sound), lastSample) << "the tail is all there";
    }
}

TEST (VideoPlayerRender, PlayEndsWhereARenderOfPicturesAndSoundReachesTheEndOrTheTrimEnd)
{
    // Nobody draws during a render, so the render's own pull is what finds
    // that play ended; a loop that renders while the player plays then ends.
    struct Row { const char* what; double trimEnd; };
    const Row rows[] = { { "the clip's end", -1.0 }, { "a trim end", 1.0 } };
    constexpr int block = 1024;

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        VideoPlayer player;
        ASSERT_TRUE (player.open (fixture ("video_h264_aac.mov"), nullptr));
        if (r.trimEnd > 0.0)
            player.setTrimEnd (r.trimEnd);
        const double end = r.trimEnd > 0.0 ? r.trimEnd + player.getStreamInfo().frameDurationUs / 1.0e6
                                           : player.getLength();
        player.setOfflineRender (true);
        player.prepareToPlay (block, rate);
        player.play();

        const int expectedBlocks = (int) std::ceil (end * rate / block);
        juce::AudioBuffer<float> sound (2, block);
        int blocks = 0;
        for (; player.isPlaying() && blocks < 3 * expectedBlocks; ++blocks)
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&sound, 0, block));

        EXPECT_FALSE (player.isPlaying());
        EXPECT_NEAR (blocks, expectedBlocks, 2);
    }
}
