// The threads that cannot wait: the audio callback and the view's draw call
// allocate nothing (operator new counted on this thread while they run).
#include "RealTimeCounting.h"
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

namespace
{
    /** Hears the player's change messages and notes where they arrive. */
    struct StopListener final : juce::ChangeListener
    {
        explicit StopListener (VideoPlayer& p) : player (p)   { player.addChangeListener (this); }
        ~StopListener() override                               { player.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++heard;
            offTheMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
            heardWhilePlaying += player.isPlaying() ? 1 : 0;
        }

        VideoPlayer& player;
        std::atomic<int> heard { 0 }, offTheMessageThread { 0 }, heardWhilePlaying { 0 };
    };

    /** What the pulls of a thread that is not the message thread did while
        they played the clip to its end, as the device and the view pull. */
    struct PullsToTheEnd
    {
        realtime_counting::Counts counted;
        bool ended = false;
    };

    void addUp (realtime_counting::Counts& total, const realtime_counting::Counts& more)
    {
        total.allocations += more.allocations;
        total.objectAllocations += more.objectAllocations;
        total.lockCalls += more.lockCalls;
    }

    PullsToTheEnd pullToTheEnd (VideoPlayer& player)
    {
        PullsToTheEnd result;
        juce::AudioBuffer<float> buffer (2, 512);
        VideoFrameRef onScreen;
        for (int round = 0; round < 2000 && player.isPlaying(); ++round)
        {
            player.fillQueues();   // the pump's work, outside the count
            realtime_counting::begin();
            for (int i = 0; i < 4; ++i)
            {
                buffer.clear();
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
                onScreen = player.getFrameForDisplay();
            }
            addUp (result.counted, realtime_counting::end());
        }
        result.ended = ! player.isPlaying();
        return result;
    }
}

TEST (VideoPlayerRealTime, AViewReachingTheEndOnlyRecordsItAndTheMessageThreadTellsTheListeners)
{
    struct Row { const char* what; double trimEnd; };   // trimEnd 0: the clip's own end
    for (const auto& r : { Row { "to the end of the clip", 0.0 }, Row { "to the trim end", 1.0 } })
    {
        SCOPED_TRACE (r.what);
        VideoPlayer player;
        ASSERT_TRUE (player.open (fixture ("frame_index.mov"), nullptr));
        player.prepareToPlay (512, 48000.0);
        if (r.trimEnd > 0.0)
            player.setTrimEnd (r.trimEnd);
        player.fillQueues();
        player.play();
        deliverMessages();   // the start's own message, sent on this thread

        StopListener listener (player);
        PullsToTheEnd pulls;
        std::thread view ([&] { pulls = pullToTheEnd (player); });
        view.join();
        ASSERT_TRUE (pulls.ended) << "the pulls did not play the clip to its end";

        EXPECT_EQ (pulls.counted.objectAllocations, 0);
        if (realtime_counting::countsEverything())
        {
            EXPECT_EQ (pulls.counted.allocations, 0);
            EXPECT_EQ (pulls.counted.lockCalls, 0) << "a pull took a lock";
        }

        for (int i = 0; i < 1000 && listener.heard == 0; ++i)
            deliverMessages();
        EXPECT_EQ (listener.heard, 1) << "the stop is told once";
        EXPECT_EQ (listener.offTheMessageThread, 0);
        EXPECT_EQ (listener.heardWhilePlaying, 0);
    }
}
