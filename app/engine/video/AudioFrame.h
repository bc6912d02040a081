#pragma once

#include "engine/video/MediaClock.h"

#include "engine/FreeList.h"

#include <atomic>
#include <cstdint>
#include <memory>

class AudioFrameFactory;

/*  One block of converted two-channel sound at the device rate.
    Who writes: the decoding thread while converting; the sound path advances it.
    Who reads: the one thread pulling sound (the queue's consumer).
    Who destroys: its pool.
*/
class AudioFrame
{
public:
    virtual ~AudioFrame();

    int id = 0;
    int64_t timestamp = 0;    // best-effort timestamp of the decoded frame, stream units
    int64_t startTime = 0;    // media time of this block's first sample, microseconds
    int serial = 0;           // the player's sound serial when it was converted
    int capacity = 0;
    int count = 0;            // samples written
    int remaining = 0;        // samples not yet read
    float* left = nullptr;
    float* right = nullptr;
    float* readLeft = nullptr;
    float* readRight = nullptr;

    /** Moves the read positions n samples on; throws when that passes the end. */
    void advance (int n);

    /** Media time of the next sample to be read, at the rate it was converted to. */
    int64_t nextSampleTime (double sampleRate) const noexcept
    {
        return startTime + MediaClock::ofSamples (count - remaining, sampleRate);
    }

    /** Rewinds and clears the frame and gives it back to its pool; a frame
        already back changes nothing. Allocates nothing and takes no lock. */
    void recycle() noexcept;

private:
    friend class AudioFrameFactory;
    AudioFrame (AudioFrameFactory& owner, int capacity);

    AudioFrameFactory& factory;
    float* storage = nullptr;
    std::atomic<bool> inPool { true };
};

/*  Pool of sound frames of 1024 samples per channel, at most maximumFrames
    of them: enough for a full sound queue and the frame being converted.
    Who writes: the decoding thread takes frames; the consumer (or the close,
    once the consumers are out) recycles them, without a lock or an allocation.
    Who destroys: the player, after both queues were emptied.
*/
class AudioFrameFactory final
{
public:
    AudioFrameFactory();
    ~AudioFrameFactory();

    /** A rewound frame, or null when every frame is in use. Any thread. */
    AudioFrame* getFrame();
    /** Takes a frame back. Any thread, the audio thread included. */
    void returnFrame (AudioFrame* frame) noexcept;

    int getUsedCount() const;
    int getFreeCount() const;

    static constexpr int frameSize = 1024;
    static constexpr int maximumFrames = 520;

private:
    FreeList<AudioFrame> freeFrames { maximumFrames };
    std::unique_ptr<std::unique_ptr<AudioFrame>[]> frames;   // every frame made, owned
    std::atomic<int> made { 0 };
};
