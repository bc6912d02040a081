// The threads that cannot wait: the audio callback and the view's draw call
// allocate nothing (operator new counted on this thread while they run).
#include "RealTimeCounting.h"
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

using realtime_counting::CountAllocations;
using namespace video_test;

namespace
{
    struct Row
    {
        const char* what;
        const char* clip;
        int framesPerStep;   // 0: paused
        bool toTheEnd;       // play until the player stops by itself
        double startAt = 0.0;
    };

    /** Pulls blocks and draws as the device and the view do, decoding ahead
        between rounds outside the count; returns the allocations counted. */
    long allocationsWhilePlaying (const Row& r)
    {
        VideoPlayer player;
        EXPECT_TRUE (player.open (fixture (r.clip), nullptr));
        player.prepareToPlay (512, 48000.0);
        player.fillQueues();
        if (r.startAt > 0.0)
            player.setPosition (r.startAt);
        if (r.framesPerStep > 0)
            player.playWithStep (r.framesPerStep);

        juce::AudioBuffer<float> buffer (2, 512);
        VideoFrameRef onScreen;
        long counted = 0;
        for (int round = 0; round < 400 && (! r.toTheEnd || player.isPlaying()); ++round)
        {
            player.fillQueues();
            CountAllocations count;
            for (int i = 0; i < 4; ++i)
            {
                buffer.clear();
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
                onScreen = player.getFrameForDisplay();   // lets go of the picture before
            }
            counted += count.get();
        }
        EXPECT_TRUE (! r.toTheEnd || ! player.isPlaying()) << "played to its end";
        return counted;
    }
}

TEST (VideoPlayerRealTime, AudioCallbackAndDrawAllocateNothing)
{
    for (const auto& r : { Row { "playing picture and sound", "video_h264_aac.mov", 1, false },
                           Row { "playing a clip to its end", "frame_index.mov", 1, true },
                           Row { "paused: sound behind the picture is dropped", "video_h264_aac.mov", 0, false, 1.0 },
                           Row { "fast play", "video_h264_aac.mov", 4, false },
                           Row { "sound only, to its end", "audio_short.m4a", 1, true } })
    {
        SCOPED_TRACE (r.what);
        EXPECT_EQ (allocationsWhilePlaying (r), 0);
    }

    // The counter itself works.
    CountAllocations count;
    delete new std::string (100, 'x');
    EXPECT_GT (count.get(), 0);
}
