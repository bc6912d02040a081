#pragma once

#include "engine/FreeList.h"

#include <atomic>
#include <cstdint>
#include <memory>

class FrameFactory;

/** One id sequence for every picture and sound frame of the process. */
int nextMediaFrameId();

/*  One decoded BGRA picture, lent out by a FrameFactory.
    Who writes: the decoding thread fills it before anyone else sees it.
    Who reads: every holder of a VideoFrameRef, each holding its own count.
    Who destroys: its pool, once the last holder let go and the pool goes.
*/
class VideoFrame
{
public:
    virtual ~VideoFrame();

    int id = 0;
    int64_t checkoutTime = 0;   // steady clock, microseconds
    int64_t timestamp = 0;      // microseconds: decoder time, queue time once queued
    int serial = 0;             // the player's picture serial when it was decoded
    bool keyFrame = false;
    int width = 0, height = 0;
    int stride = 0;             // bytes per row of the picture written
    uint8_t* data = nullptr;

    /** Adds a holder. Any thread. */
    void retain() noexcept;

    /** Drops a holder; the last one gives the frame back to its pool. A release
        of a frame already back in its pool changes nothing. Any thread. */
    void release() noexcept;

    int getRefCount() const noexcept   { return refCount.load(); }
    /** The size the pixel block was made for. */
    int getAllocatedWidth() const noexcept    { return allocatedWidth; }
    int getAllocatedHeight() const noexcept   { return allocatedHeight; }

private:
    friend class FrameFactory;
    VideoFrame (int width, int height);

    std::shared_ptr<FrameFactory> factory;   // set only while lent out, so the pool outlives it
    const int allocatedWidth, allocatedHeight;
    std::atomic<int> refCount { 0 };
};

/** Holds one count of a VideoFrame; copying adds a holder. */
class VideoFrameRef final
{
public:
    VideoFrameRef() noexcept = default;
    /** Takes over the count the caller already holds (as getFrame gives it). */
    static VideoFrameRef adopt (VideoFrame* frame) noexcept   { VideoFrameRef r; r.frame = frame; return r; }

    VideoFrameRef (const VideoFrameRef& other) noexcept : frame (other.frame)   { if (frame != nullptr) frame->retain(); }
    VideoFrameRef (VideoFrameRef&& other) noexcept : frame (other.frame)        { other.frame = nullptr; }
    VideoFrameRef& operator= (const VideoFrameRef& other) noexcept               { VideoFrameRef copy (other); swap (copy); return *this; }
    VideoFrameRef& operator= (VideoFrameRef&& other) noexcept                    { VideoFrameRef moved (std::move (other)); swap (moved); return *this; }
    ~VideoFrameRef()   { reset(); }

    void reset() noexcept                   { if (frame != nullptr) { auto* f = frame; frame = nullptr; f->release(); } }
    /** Gives the count this ref holds to the caller, leaving the ref empty. */
    VideoFrame* detach() noexcept             { auto* f = frame; frame = nullptr; return f; }
    void swap (VideoFrameRef& other) noexcept   { std::swap (frame, other.frame); }

    VideoFrame* get() const noexcept          { return frame; }
    VideoFrame* operator->() const noexcept   { return frame; }
    VideoFrame& operator*() const noexcept    { return *frame; }
    explicit operator bool() const noexcept   { return frame != nullptr; }

private:
    VideoFrame* frame = nullptr;
};

/*  Pool of pictures of one size, shared by the player and every frame it lent
    out, so closing the player while a view still draws a frame is safe.
    Who writes: the decoding thread takes frames and resizes; any thread gives
    frames back, without a lock (the view's thread and the audio thread must
    never wait for the decoder).
    Who destroys: the last owner of the shared pointer; frames in use keep it alive.
*/
class FrameFactory final : public std::enable_shared_from_this<FrameFactory>
{
public:
    /** Makes a pool with three free frames; at most byteBudget bytes of pictures
        are lent at once (never fewer than minimumFrames, never more than
        maximumFrames). */
    static std::shared_ptr<FrameFactory> create (int width, int height,
                                                 int64_t byteBudget = defaultByteBudget);
    ~FrameFactory();

    /** A frame of the pool's size with one count, or an empty ref when the
        budget is used up. Any thread. */
    VideoFrameRef getFrame();

    /** New size for frames made from now on; frames still lent out are deleted
        when they come back instead of being reused. */
    void resize (int width, int height);

    int getWidth() const;
    int getHeight() const;
    /** Frames lent at once at most, from the byte budget. */
    int getCapacity() const;
    int getUsedCount() const;
    int getFreeCount() const;

    /** Bytes one picture of this size takes in a pool. */
    static int64_t bytesPerPicture (int width, int height);

    static constexpr int64_t defaultByteBudget = 512ll * 1024 * 1024;
    /** Pictures of the largest size a player accepts still fit the budget this
        many times: the one on screen, the one the view draws, one being
        decoded and one queued. */
    static constexpr int minimumFrames = 4;
    /** A full picture queue, the picture on screen and a few lent to the view
        and to step callbacks. */
    static constexpr int maximumFrames = 272;

private:
    friend class VideoFrame;
    FrameFactory (int width, int height, int64_t byteBudget);
    void returnFrame (VideoFrame* frame) noexcept;
    bool fitsCurrentSize (const VideoFrame& frame) const noexcept;
    void deleteStaleFrames();

    std::atomic<int64_t> size;   // width in the high half, height in the low half
    const int64_t byteBudget;
    std::atomic<int> capacity { minimumFrames };
    std::atomic<int> used { 0 };   // lent out now
    std::atomic<int> made { 0 };   // of the current size, lent or free
    FreeList<VideoFrame> freeFrames { 2 * maximumFrames };
    FreeList<VideoFrame> staleFrames { 2 * maximumFrames };   // of an earlier size, deleted by the decoding thread
};
