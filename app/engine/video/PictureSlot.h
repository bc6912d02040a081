#pragma once

#include "engine/video/VideoFrame.h"

#include <atomic>

/*  One picture handed between threads without a lock. Whoever exchanges the
    pointer out owns its count, so a picture in transit always has exactly
    one owner.
    Who writes: put, from one thread at a time (a newer picture replaces and
    lets go of the one still waiting).
    Who reads: take, by the one thread the picture is for; peek, by readers
    that hold one lock among themselves (the slot is empty for the moment a
    peek has it out).
*/
class PictureSlot final
{
public:
    PictureSlot() = default;
    ~PictureSlot()   { clear(); }

    void put (VideoFrameRef picture) noexcept
    {
        VideoFrameRef::adopt (slot.exchange (picture.detach()));
    }

    /** The picture waiting, now the caller's; an empty ref when none waits. */
    VideoFrameRef take() noexcept
    {
        return VideoFrameRef::adopt (slot.exchange (nullptr));
    }

    /** A copy of the picture waiting, which stays in the slot unless a newer
        one was put meanwhile. */
    VideoFrameRef peek() noexcept
    {
        VideoFrameRef picture = take();
        if (! picture)
            return {};
        VideoFrameRef copy = picture;
        VideoFrame* expected = nullptr;
        if (slot.compare_exchange_strong (expected, picture.get()))
            picture.detach();
        return copy;
    }

    void clear() noexcept      { take(); }
    bool isEmpty() const noexcept   { return slot.load() == nullptr; }

private:
    std::atomic<VideoFrame*> slot { nullptr };

    PictureSlot (const PictureSlot&) = delete;
    PictureSlot& operator= (const PictureSlot&) = delete;
};
