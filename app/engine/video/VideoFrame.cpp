#include "engine/video/VideoFrame.h"

#include "core/StopWatch.h"

extern "C"
{
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>

int nextMediaFrameId()
{
    static std::atomic<int> counter { 0 };
    return ++counter;
}

namespace
{
    // Rows are padded to 16 bytes and the block gets a little slack, because
    // the scaler's vector code may write a few bytes past the last pixel.
    size_t pictureBytes (int width, int height)
    {
        const auto row = ((size_t) std::max (width, 1) * 4 + 15) & ~(size_t) 15;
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
namespace
{
    int64_t sizeKey (int width, int height)   { return ((int64_t) width << 32) | (uint32_t) height; }
    int widthOf (int64_t key)                  { return (int) (key >> 32); }
    int heightOf (int64_t key)                 { return (int) (uint32_t) key; }
}

int64_t FrameFactory::bytesPerPicture (int width, int height)
{
    return (int64_t) pictureBytes (std::max (width, 1), std::max (height, 1));
}

std::shared_ptr<FrameFactory> FrameFactory::create (int width, int height, int64_t byteBudget)
{
    return std::shared_ptr<FrameFactory> (new FrameFactory (width, height, byteBudget));
}

FrameFactory::FrameFactory (int w, int h, int64_t budget)
    : size (sizeKey (std::max (w, 1), std::max (h, 1))), byteBudget (budget)
{
    resize (w, h);
    for (int i = 0; i < 3; ++i)
        freeFrames.push (new VideoFrame (getWidth(), getHeight()));
    made = 3;
}

FrameFactory::~FrameFactory()
{
    while (auto* f = freeFrames.pop())   delete f;
    while (auto* f = staleFrames.pop())  delete f;
}

bool FrameFactory::fitsCurrentSize (const VideoFrame& frame) const noexcept
{
    return sizeKey (frame.allocatedWidth, frame.allocatedHeight) == size.load();
}

void FrameFactory::deleteStaleFrames()
{
    while (auto* f = staleFrames.pop())
    {
        if (fitsCurrentSize (*f))
            made.fetch_sub (1);
        delete f;
    }
}

VideoFrameRef FrameFactory::getFrame()
{
    deleteStaleFrames();

    VideoFrame* frame = nullptr;
    // A frame given back while the size changed may still be of the old size.
    while ((frame = freeFrames.pop()) != nullptr && ! fitsCurrentSize (*frame))
        delete frame;

    if (frame == nullptr)
    {
        // The budget bounds the frames that exist, lent or free.
        int count = made.load();
        do
        {
            if (count >= capacity.load())
                return {};
        } while (! made.compare_exchange_weak (count, count + 1));

        try
        {
            frame = new VideoFrame (getWidth(), getHeight());
        }
        catch (...)
        {
            made.fetch_sub (1);
            throw;
        }
    }

    used.fetch_add (1);
    frame->checkoutTime = StopWatch::nowMicroseconds();
    frame->keyFrame = false;
    frame->timestamp = 0;
    frame->factory = shared_from_this();
    frame->refCount.store (1);
    return VideoFrameRef::adopt (frame);
}

void FrameFactory::returnFrame (VideoFrame* frame) noexcept
{
    // A frame of an earlier size must never be lent out for the new size; it
    // is deleted later by the thread that takes frames, not here.
    used.fetch_sub (1);
    const bool pushed = fitsCurrentSize (*frame) ? freeFrames.push (frame) || staleFrames.push (frame)
                                                 : staleFrames.push (frame);
    if (! pushed)
        delete frame;   // cannot happen: both lists hold twice the frames a pool lends
}

void FrameFactory::resize (int w, int h)
{
    w = std::max (w, 1);
    h = std::max (h, 1);
    const auto bytes = bytesPerPicture (w, h);
    capacity = (int) std::clamp<int64_t> (byteBudget / bytes, minimumFrames, maximumFrames);

    if (size.exchange (sizeKey (w, h)) != sizeKey (w, h))
    {
        // Frames still lent are of the old size: they are deleted on their way back.
        made = 0;
        while (auto* f = freeFrames.pop())
            delete f;
    }
    deleteStaleFrames();
}

int FrameFactory::getWidth() const       { return widthOf (size.load()); }
int FrameFactory::getHeight() const      { return heightOf (size.load()); }
int FrameFactory::getCapacity() const    { return capacity.load(); }
int FrameFactory::getUsedCount() const   { return used.load(); }
int FrameFactory::getFreeCount() const   { return freeFrames.size(); }
