/*
 * Lends out reference-counted picture buffers of four bytes per pixel from a size-bound pool.
 * getFrame hands out a free frame or a new one, up to a capacity derived from the byte budget. The
 * frame holds its factory until its last release calls returnFrame, which puts it first in the
 * free list. resize drops the free frames at once, and lent frames of the old size are deleted as
 * they come back.
 */
#include "engine/VideoFrame.h"

#include "core/StopWatch.h"

extern "C"
{
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>

int nextMediaFrameId()
{
    // Ids start at 1 and come from one counter shared by every frame in the process.
    static std::atomic<int> counter { 0 };
    return ++counter;
}

namespace
{
    // Rows are padded to 16 bytes and the block gets a little slack, because
    // the scaler's vector code may write a few bytes past the last pixel.
    size_t pictureBytes (int width, int height)
    {
        // For width 101 the row is 404 bytes, rounded up to 416. With 10 rows that is 4160 bytes,
        // plus 64 gives 4224. A height of 0 still counts as one row.
        const auto row = (size_t) ((width * 4 + 15) & ~15);
        return row * (size_t) std::max (height, 1) + 64;
    }
}

VideoFrame::VideoFrame (int w, int h)
    : id (nextMediaFrameId()), width (w), height (h), stride (w * 4),
      allocatedWidth (w), allocatedHeight (h)
{
    data = static_cast<uint8_t*> (av_malloc (pictureBytes (w, h)));
    if (data == nullptr)
        throw std::bad_alloc();
}

VideoFrame::~VideoFrame()
{
    av_free (data);
}

void VideoFrame::retain() noexcept
{
    refCount.fetch_add (1);
}

void VideoFrame::release() noexcept
{
    // The loop never takes the count below zero. A count of 1 before the exchange means this call
    // dropped the last reference.
    auto count = refCount.load();
    do
    {
        if (count <= 0)
            return;
    } while (! refCount.compare_exchange_weak (count, count - 1));

    if (count == 1)
    {
        // The local copy keeps the pool alive until returnFrame is done; when it
        // was the last owner, the pool deletes this frame on the way out.
        auto pool = std::move (factory);
        if (pool != nullptr)
            pool->returnFrame (this);
    }
}

//==============================================================================
std::shared_ptr<FrameFactory> FrameFactory::create (int width, int height, int64_t byteBudget)
{
    return std::shared_ptr<FrameFactory> (new FrameFactory (width, height, byteBudget));
}

FrameFactory::FrameFactory (int w, int h, int64_t budget)
    : width (std::max (w, 1)), height (std::max (h, 1)), byteBudget (budget)
{
    // Capacity is set before three frames are made ready in the free list.
    updateCapacity();
    for (int i = 0; i < 3; ++i)
        freeFrames.push_back (new VideoFrame (width, height));
}

FrameFactory::~FrameFactory()
{
    for (auto* f : freeFrames)  delete f;
    for (auto* f : usedFrames)  delete f;
}

void FrameFactory::updateCapacity()
{
    const auto bytes = (int64_t) pictureBytes (width, height);
    // At 1920 by 1080 a frame takes 8294464 bytes, so a budget of 67108864 gives 8 frames, or
    // minimumFrames if that is larger.
    capacity = (int) std::max<int64_t> (minimumFrames, byteBudget / bytes);
}

VideoFrameRef FrameFactory::getFrame()
{
    VideoFrame* frame = nullptr;
    {
        const std::lock_guard<std::mutex> sl (lock);
        // At capacity the caller gets an empty reference rather than a new allocation. The front
        // of the free list is the frame returned most recently.
        if ((int) usedFrames.size() >= capacity)
            return {};

        if (! freeFrames.empty())
        {
            frame = freeFrames.front();
            freeFrames.pop_front();
        }
        else
        {
            frame = new VideoFrame (width, height);
        }

        usedFrames.push_back (frame);
        frame->checkoutTime = StopWatch::nowMicroseconds();
        frame->keyFrame = false;
        frame->timestamp = 0;
        // The frame holds the factory, so the pool outlives every frame it has lent.
        frame->factory = shared_from_this();
        frame->refCount.fetch_add (1);
    }
    return VideoFrameRef::adopt (frame);
}

void FrameFactory::returnFrame (VideoFrame* frame)
{
    bool discard = false;
    {
        const std::lock_guard<std::mutex> sl (lock);
        // A frame not in usedFrames is left alone, so a second return of the same frame has no
        // effect.
        auto it = std::find (usedFrames.begin(), usedFrames.end(), frame);
        if (it == usedFrames.end())
            return;

        usedFrames.erase (it);
        // A frame of an earlier size must never be lent out for the new size.
        const bool stale = frame->allocatedWidth != width || frame->allocatedHeight != height;
        // The most recently used block is the one still in the cache.
        if (stale)
            discard = true;
        else
            freeFrames.push_front (frame);
    }

    if (discard)
        delete frame;
}

void FrameFactory::resize (int w, int h)
{
    w = std::max (w, 1);
    h = std::max (h, 1);
    std::list<VideoFrame*> old;
    {
        const std::lock_guard<std::mutex> sl (lock);
        if (w == width && h == height)
            return;
        // Old free frames are deleted outside the lock. Frames still lent keep their old size and
        // are deleted by the stale check when they return.
        old.swap (freeFrames);
        width = w;
        height = h;
        updateCapacity();
    }
    for (auto* f : old)
        delete f;
}

// Each getter takes the lock, so it reads values that resize is changing under that lock.
int FrameFactory::getWidth() const       { const std::lock_guard<std::mutex> sl (lock); return width; }
int FrameFactory::getHeight() const      { const std::lock_guard<std::mutex> sl (lock); return height; }
int FrameFactory::getCapacity() const    { const std::lock_guard<std::mutex> sl (lock); return capacity; }
int FrameFactory::getUsedCount() const   { const std::lock_guard<std::mutex> sl (lock); return (int) usedFrames.size(); }
int FrameFactory::getFreeCount() const   { const std::lock_guard<std::mutex> sl (lock); return (int) freeFrames.size(); }
