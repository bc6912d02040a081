/*
 * Pools fixed-size two-channel float frames for the decoding thread and the sound consumer. Each
 * frame owns one buffer holding both channels and keeps read pointers that advance consumes.
 * recycle rewinds and zeroes a frame, then pushes it back on the factory's free list. The factory
 * makes eight frames up front and more on demand up to maximumFrames, and it owns every frame it
 * has made.
 */
#include "engine/video/AudioFrame.h"

#include "engine/video/VideoFrame.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <stdexcept>

AudioFrame::AudioFrame (AudioFrameFactory& owner, int frameCapacity)
    : id (nextMediaFrameId()), capacity (frameCapacity), count (frameCapacity),
      remaining (frameCapacity), factory (owner)
{
    // One zeroed allocation holds both channels. With a capacity of 1024 it is 2048 floats, and
    // right starts at storage + 1024.
    storage = new float[(size_t) capacity * 2]();
    left = readLeft = storage;
    right = readRight = storage + capacity;
}

AudioFrame::~AudioFrame()
{
    delete[] storage;
}

void AudioFrame::advance (int n)
{
    if (n > remaining)
        throw std::runtime_error ("Error! Offsetting audio frame read by more than its capacity");
    readLeft += n;
    readRight += n;
    remaining -= n;
}

void AudioFrame::recycle() noexcept
{
    // The exchange lets only the first of several recycle calls push the frame, so the free list
    // never holds the same frame twice.
    if (inPool.exchange (true))
        return;
    remaining = count = capacity;
    readLeft = left;
    readRight = right;
    timestamp = 0;
    startTime = 0;
    std::fill (storage, storage + (size_t) capacity * 2, 0.0f);
    factory.returnFrame (this);
}

//==============================================================================
AudioFrameFactory::AudioFrameFactory()
    : frames (new std::unique_ptr<AudioFrame>[maximumFrames])
{
    for (int i = 0; i < 8; ++i)
    {
        frames[(size_t) i].reset (new AudioFrame (*this, frameSize));
        freeFrames.push (frames[(size_t) i].get());
    }
    made = 8;
}

AudioFrameFactory::~AudioFrameFactory() = default;

AudioFrame* AudioFrameFactory::getFrame()
{
    // Only when the free list is empty is a new frame made, in the next unused slot. At
    // maximumFrames the result is null.
    AudioFrame* frame = freeFrames.pop();
    if (frame == nullptr)
    {
        const int index = made.load();
        if (index >= maximumFrames)
            return nullptr;
        // Only the decoding thread makes frames, so the slot is its own.
        frames[(size_t) index].reset (new AudioFrame (*this, frameSize));
        made = index + 1;
        frame = frames[(size_t) index].get();
    }
    frame->inPool = false;
    return frame;
}

void AudioFrameFactory::returnFrame (AudioFrame* frame) noexcept
{
    freeFrames.push (frame);   // room for every frame the pool can make
}

// Frames in use are those made minus those on the free list.
int AudioFrameFactory::getUsedCount() const   { return made.load() - freeFrames.size(); }
int AudioFrameFactory::getFreeCount() const   { return freeFrames.size(); }
