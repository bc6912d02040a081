/*
 * Checks the picture and sound frame pools: counted references lend pictures and return them when
 * the last reference goes, a lent frame keeps its pool alive, resizing discards frames of the old
 * size, and a byte budget caps how many pictures are out at once. Sound frames are consumed by
 * advance and reset by recycle.
 */
#include "engine/video/AudioFrame.h"
#include "engine/video/VideoFrame.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

TEST (FramePool, EveryFrameGoesBackOnceAndASecondReleaseChangesNothing)
{
    auto pool = FrameFactory::create (64, 32);
    // A fresh 64 x 32 pool starts with three free pictures; asking for five below makes it lend
    // more than it held.
    EXPECT_EQ (pool->getFreeCount(), 3);

    std::set<int> ids;
    {
        std::vector<VideoFrameRef> held;
        for (int i = 0; i < 5; ++i)
        {
            held.push_back (pool->getFrame());
            ASSERT_TRUE (held.back());
            EXPECT_EQ (held.back()->getRefCount(), 1);
            ids.insert (held.back()->id);
        }
        EXPECT_EQ (ids.size(), 5u) << "ids come from one counter";
        EXPECT_EQ (pool->getUsedCount(), 5);

        VideoFrameRef copy = held[0];
        EXPECT_EQ (held[0]->getRefCount(), 2);
        held[0].reset();
        EXPECT_EQ (pool->getUsedCount(), 5) << "the copy still holds it";
        VideoFrame* raw = copy.get();
        copy.reset();
        EXPECT_EQ (pool->getUsedCount(), 4);
        // The frame is already back in the pool, so its count stays at zero and the free count at
        // one instead of counting it twice.
        raw->release();   // a stray release of a returned frame
        EXPECT_EQ (raw->getRefCount(), 0);
        EXPECT_EQ (pool->getFreeCount(), 1);
    }
    EXPECT_EQ (pool->getUsedCount(), 0);
    // All five lent frames end up free once the vector's references go.
    EXPECT_EQ (pool->getFreeCount(), 5);
}

TEST (FramePool, ALentFrameKeepsItsPoolAlive)
{
    VideoFrameRef survivor;
    {
        auto pool = FrameFactory::create (16, 16);
        survivor = pool->getFrame();
    }
    ASSERT_TRUE (survivor);
    survivor->data[0] = 42;   // the pool is gone from the player, not from us
    EXPECT_EQ (survivor->data[0], 42);
    survivor.reset();   // returns into the pool, which then goes
}

TEST (FramePool, FramesOfAnOldSizeAreNeverLentForTheNewSize)
{
    auto pool = FrameFactory::create (32, 32);
    VideoFrameRef old = pool->getFrame();
    // Resizing empties the free list, so the next picture is allocated at 64 x 48.
    pool->resize (64, 48);
    EXPECT_EQ (pool->getFreeCount(), 0);
    old.reset();
    EXPECT_EQ (pool->getFreeCount(), 0) << "the old frame is deleted, not reused";

    VideoFrameRef fresh = pool->getFrame();
    EXPECT_EQ (fresh->getAllocatedWidth(), 64);
    EXPECT_EQ (fresh->getAllocatedHeight(), 48);
}

TEST (FramePool, ByteBudgetBoundsTheFramesLentAtOnce)
{
    // A 4K picture is about 33 MB: a 512 MiB budget lends 16 of them.
    auto pool = FrameFactory::create (3840, 2160);
    EXPECT_EQ (pool->getCapacity(), 16);

    // A budget of twenty 64 x 64 pictures at four bytes a pixel.
    auto small = FrameFactory::create (64, 64, 64 * 64 * 4 * 20);
    std::vector<VideoFrameRef> held;
    for (int i = 0; i < small->getCapacity(); ++i)
        held.push_back (small->getFrame());
    EXPECT_FALSE (small->getFrame()) << "past the budget the pool says no";
    held.pop_back();
    EXPECT_TRUE (small->getFrame());
}

TEST (FramePool, SoundFramesAdvanceWithinTheirCapacityAndRecycle)
{
    AudioFrameFactory pool;
    EXPECT_EQ (pool.getFreeCount(), 8);
    AudioFrame* a = pool.getFrame();
    a->count = a->remaining = 100;
    a->left[0] = 1.0f;
    a->advance (60);
    EXPECT_EQ (a->remaining, 40);
    EXPECT_EQ (a->readLeft, a->left + 60);
    // Only 40 samples remain after advancing 60 of 100, so 41 is past the end.
    EXPECT_THROW (a->advance (41), std::runtime_error);
    // Recycling refills the frame to full size, zeroes its samples and hands it back, leaving
    // nothing in use.
    a->recycle();
    EXPECT_EQ (a->remaining, AudioFrameFactory::frameSize);
    EXPECT_EQ (a->left[0], 0.0f);
    EXPECT_EQ (pool.getUsedCount(), 0);
    EXPECT_EQ (pool.getFreeCount(), 8);
}
