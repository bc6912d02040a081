#pragma once

#include <cstdint>
#include <list>
#include <mutex>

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
    double startSeconds = 0;  // decoder time of this block's first sample
    int capacity = 0;
    int count = 0;            // samples written
    int remaining = 0;        // samples not yet read
    float* left = nullptr;
    float* right = nullptr;
    float* readLeft = nullptr;
    float* readRight = nullptr;

    /** Moves the read positions n samples on; throws when that passes the end. */
    void advance (int n);

    /** Rewinds and clears the frame and gives it back to its pool. */
    void recycle();

private:
    friend class AudioFrameFactory;
    AudioFrame (AudioFrameFactory& owner, int capacity);

    AudioFrameFactory& factory;
    float* storage = nullptr;
};

/*  Pool of sound frames of 1024 samples per channel.
    Who writes: the decoding thread takes frames; the consumer or a flush recycles them.
    Who destroys: the player, after both queues were emptied.
*/
class AudioFrameFactory final
{
public:
    AudioFrameFactory();
    ~AudioFrameFactory();

    /** A rewound frame (never null; the pool grows when all are in use). Any thread. */
    AudioFrame* getFrame();
    void returnFrame (AudioFrame* frame);

    int getUsedCount() const;
    int getFreeCount() const;

    static constexpr int frameSize = 1024;

private:
    mutable std::mutex lock;
    std::list<AudioFrame*> freeFrames, usedFrames;
};
