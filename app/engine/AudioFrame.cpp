/*
 * Provides two-channel float blocks that a pool hands out and takes back. Each frame has one
 * allocation, left channel first, then right. advance moves the read pointers forward, and recycle
 * rewinds and zeroes the frame before returning it. The factory starts with eight frames and
 * creates more when none are free. Under one mutex it tracks handed-out frames in a used list, and
 * it deletes the frames in both lists when destroyed.
 */
#include "engine/AudioFrame.h"

#include "engine/VideoFrame.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

AudioFrame::AudioFrame (AudioFrameFactory& owner, int frameCapacity)
    : id (nextMediaFrameId()), capacity (frameCapacity), count (frameCapacity),
      remaining (frameCapacity), factory (owner)
{
    // One zeroed allocation of capacity * 2 floats; with 1024, right starts at storage + 1024.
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
    // n equal to remaining is allowed and leaves 0.
    if (n > remaining)
        throw std::runtime_error ("Error! Offsetting audio frame read by more than its capacity");
    readLeft += n;
    readRight += n;
    remaining -= n;
}

void AudioFrame::recycle()
{
    remaining = count = capacity;
    readLeft = left;
    readRight = right;
    timestamp = 0;
    startSeconds = 0;
    // Clears the samples so that a reused frame starts silent.
    std::fill (storage, storage + (size_t) capacity * 2, 0.0f);
    factory.returnFrame (this);
}

//==============================================================================
AudioFrameFactory::AudioFrameFactory()
{
    for (int i = 0; i < 8; ++i)
        freeFrames.push_back (new AudioFrame (*this, frameSize));
}

AudioFrameFactory::~AudioFrameFactory()
{
    for (auto* f : freeFrames)  delete f;
    for (auto* f : usedFrames)  delete f;
}

AudioFrame* AudioFrameFactory::getFrame()
{
    const std::lock_guard<std::mutex> sl (lock);
    AudioFrame* frame;
    if (! freeFrames.empty())
    {
        frame = freeFrames.front();
        freeFrames.pop_front();
    }
    else
    {
        // The pool grows without limit; only the factory's destructor deletes these frames.
        frame = new AudioFrame (*this, frameSize);
    }
    usedFrames.push_back (frame);
    return frame;
}

void AudioFrameFactory::returnFrame (AudioFrame* frame)
{
    const std::lock_guard<std::mutex> sl (lock);
    // A frame that is not in the used list, such as one returned twice, is ignored, so it never
    // appears twice in the free list.
    auto it = std::find (usedFrames.begin(), usedFrames.end(), frame);
    if (it == usedFrames.end())
        return;
    usedFrames.erase (it);
    freeFrames.push_back (frame);
}

int AudioFrameFactory::getUsedCount() const   { const std::lock_guard<std::mutex> sl (lock); return (int) usedFrames.size(); }
int AudioFrameFactory::getFreeCount() const   { const std::lock_guard<std::mutex> sl (lock); return (int) freeFrames.size(); }
