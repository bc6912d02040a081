// A clip whose sound outlasts its pictures (2 s of pictures, 30 s of tone):
// sound made stale by a move never crowds out the sound of the new place,
// play stops at the trim end, and the last pictures can be stepped to.
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

using namespace video_test;

namespace
{
    const char* const clip = "video_short_pictures_long_tone.mov";
}

TEST (LongToneClip, StaleSoundNeverTakesTheRoomOfTheNewPlace)
{
    // Moves with nobody pulling: each leaves a ring full of sound of the old
    // place. The first pull comes late; the tone must still play at once.
    struct Row { const char* what; std::function<void (VideoPlayer&, int)> move; };
    const Row rows[] = {
        { "seeks", [] (VideoPlayer& p, int i) { p.setPosition (i % 2 == 0 ? 0.5 : 0.2); } },
        { "new picture sizes", [] (VideoPlayer& p, int i) { p.setOutputSize (200 + 40 * i, 150 + 30 * i, 1.0); } },
        { "device restarts", [] (VideoPlayer& p, int i) { p.prepareToPlay (512, i % 2 == 0 ? 44100.0 : rate); } },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        VideoPlayer player;
        ASSERT_TRUE (player.open (fixture (clip), nullptr));
        player.prepareToPlay (512, rate);
        player.fillQueues();
        for (int i = 0; i < 3; ++i)
        {
            r.move (player, i);
            ASSERT_TRUE (testing_support::waitUntil ([&] { return ! player.isMoving(); }));
            player.fillQueues();
        }
        player.prepareToPlay (512, rate);
        player.fillQueues();

        player.play();
        juce::AudioBuffer<float> block (2, 512);
        VideoFrameRef onScreen;
        int silent = 0;
        const int blocks = (int) (1.5 * rate / 512);
        for (int i = 0; i < blocks; ++i)
        {
            onScreen = player.getFrameForDisplay();
            block.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
            if (block.getMagnitude (0, 512) < 0.05f)
                ++silent;
            player.fillQueues();
        }
        EXPECT_LE (silent, 2) << "of " << blocks << " blocks";
    }
}

TEST (LongToneClip, PlayStopsAtTheTrimEnd)
{
    struct Row { const char* what; double trimEnd; };   // < 0: the clip's length
    for (const auto& r : { Row { "at the clip's end", -1.0 }, Row { "inside the clip", 1.0 } })
    {
        SCOPED_TRACE (r.what);
        VideoPlayer player;
        ASSERT_TRUE (player.open (fixture (clip), nullptr));
        player.prepareToPlay (512, rate);
        const double trimEnd = r.trimEnd < 0.0 ? player.getLength() : r.trimEnd;
        player.setTrimEnd (trimEnd);
        player.setPosition (trimEnd - 0.5);
        ASSERT_TRUE (testing_support::waitUntil ([&] { return ! player.isMoving(); }));
        player.fillQueues();

        player.play();
        juce::AudioBuffer<float> block (2, 512);
        VideoFrameRef onScreen;
        const int blocks = (int) (3.0 * rate / 512);   // 2.5 s more than the half second to the end
        for (int i = 0; i < blocks && player.isPlaying(); ++i)
        {
            onScreen = player.getFrameForDisplay();
            block.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
            player.fillQueues();
        }
        EXPECT_FALSE (player.isPlaying());
        EXPECT_LE (player.getPosition(), player.getTrimEnd() + 0.05);
    }
}

TEST (LongToneClip, TheLastPicturesCanBeSteppedTo)
{
    VideoPlayer player;
    ASSERT_TRUE (player.open (fixture (clip), nullptr));
    player.prepareToPlay (512, rate);
    player.setPosition (1.5);
    ASSERT_TRUE (testing_support::waitUntil ([&] { return ! player.isMoving(); }));
    player.fillQueues();   // the sound queue fills long before the pictures end

    // Paused, the view draws and the device pulls as they would.
    const int64_t lastPicture = 59 * 1000000 / 30;
    juce::AudioBuffer<float> block (2, 512);
    VideoFrameRef onScreen;
    const auto shownTime = [&]
    {
        onScreen = player.getFrameForDisplay();
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        return onScreen ? onScreen->timestamp : (int64_t) -1;
    };
    int64_t previous = shownTime();
    ASSERT_GE (previous, 0);
    for (int step = 0; step < 20 && previous < lastPicture - 1000; ++step)
    {
        player.stepForward();
        ASSERT_TRUE (testing_support::waitUntil ([&] { return shownTime() > previous; }))
            << "no picture after " << previous << " us";
        EXPECT_NEAR ((double) (onScreen->timestamp - previous), 1000000.0 / 30.0, 2.0) << "one picture on";
        previous = onScreen->timestamp;
    }
    EXPECT_GE (previous, lastPicture - 1000);
}

TEST (LongToneClip, SoundThatFindsTheRingFullIsQueuedLaterNeverLost)
{
    // Each sound packet of this clip fills most of the ring: the second one
    // decoded before anyone pulls finds no room for the rest of its sound.
    // Whatever the pace of the pulls, all 30 s of the tone come out.
    struct Row { const char* what; bool render; };
    const Row rows[] = { { "rendered, as a save does", true }, { "played by the device and the view", false } };
    constexpr int block = 512;
    const int toneSamples = (int) (30.0 * rate);

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        VideoPlayer player;
        ASSERT_TRUE (player.open (fixture ("video_long_tone_large_sound_packets.mov"), nullptr));
        if (r.render)
        {
            player.setAudioOnly (true);
            player.setOfflineRender (true);
        }
        player.prepareToPlay (block, rate);
        player.fillQueues();
        player.play();

        juce::AudioBuffer<float> sound (2, block);
        VideoFrameRef onScreen;
        int sounding = 0;
        for (int i = 0; i < 2 * toneSamples / block && player.isPlaying(); ++i)
        {
            if (! r.render)
                onScreen = player.getFrameForDisplay();
            sound.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&sound, 0, block));
            if (sound.getMagnitude (0, block) > 0.05f)
                ++sounding;
            if (! r.render)
                player.fillQueues();
        }
        // Live play ends with the last picture, up to a picture before the tone.
        const double picture = player.getStreamInfo().frameDurationUs / 1.0e6;
        EXPECT_FALSE (player.isPlaying());
        EXPECT_NEAR (sounding, toneSamples / block, picture * rate / block + 2) << "blocks of tone";
    }
}
