// The threads that cannot wait: the audio callback and the view's draw call.
// Counts operator new on this thread while they run; the replacement below
// serves the whole test program and forwards to malloc and free.
#include "VideoPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    thread_local bool countingOnThisThread = false;
    std::atomic<long> allocations { 0 };

    void* allocate (std::size_t size)
    {
        if (countingOnThisThread)
            allocations.fetch_add (1, std::memory_order_relaxed);
        return std::malloc (size == 0 ? 1 : size);
    }

    struct CountAllocations
    {
        CountAllocations()    { allocations = 0; countingOnThisThread = true; }
        ~CountAllocations()   { countingOnThisThread = false; }
        long get() const      { return allocations.load(); }
    };
}

void* operator new (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)                                     { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept      { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept    { return allocate (size); }
void operator delete (void* p) noexcept                                     { std::free (p); }
void operator delete[] (void* p) noexcept                                   { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                        { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                      { std::free (p); }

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
