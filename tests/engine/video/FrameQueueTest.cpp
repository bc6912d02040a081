// The queues' serial rule: a consumer never gets an item stamped before the
// seek it knows of, never drops one of a later seek, and every stale item it
// passes goes back where it came from.
#include "engine/video/FrameQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
    struct Item
    {
        int serial = 0;
        int index = 0;
    };
}

TEST (FrameQueue, TheConsumerDropsItemsOfEarlierSerials)
{
    struct Row { const char* what; std::vector<int> serials; int current; int expectedHead; int expectedDropped; };
    const Row rows[] = {
        { "all current", { 3, 3, 3 }, 3, 0, 0 },
        { "a seek left three behind", { 2, 2, 2, 3, 3 }, 3, 3, 3 },
        { "two seeks in a row", { 1, 2, 2, 3 }, 3, 3, 3 },
        { "only stale items", { 4, 4 }, 5, -1, 2 },
        { "empty", {}, 1, -1, 0 },
        { "the landed picture alone", { 6, 6, 6, 7 }, 7, 3, 3 },
        { "a seek after the consumer read the serial", { 7, 7 }, 6, 0, 0 },
        { "stale items before ones of a later seek", { 5, 5, 7 }, 6, 2, 2 },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        std::vector<std::unique_ptr<Item>> items;
        FrameQueue<Item*, 8> queue;
        for (size_t i = 0; i < r.serials.size(); ++i)
        {
            items.push_back (std::make_unique<Item> (Item { r.serials[i], (int) i }));
            Item* item = items.back().get();
            ASSERT_TRUE (queue.push (item));
        }

        std::vector<int> dropped;
        Item** head = queue.peekCurrent (r.current, [&] (Item* stale) { dropped.push_back (stale->index); });

        EXPECT_EQ (head != nullptr ? (*head)->index : -1, r.expectedHead);
        ASSERT_EQ ((int) dropped.size(), r.expectedDropped);
        for (int i = 0; i < r.expectedDropped; ++i)
            EXPECT_EQ (dropped[(size_t) i], i) << "stale items leave in queue order";
        EXPECT_EQ (queue.size(), (int) r.serials.size() - r.expectedDropped) << "current items stay queued";
    }
}

TEST (FrameQueue, TheEndIsKnownOnlyOnceEverythingBeforeItIsTaken)
{
    // The producer's end in steps (the last items, then the mark); after each
    // step the consumer takes what is there and asks whether more can come.
    struct Row { const char* what; int serialAsked; std::vector<bool> drainedAfterStep; };
    const Row rows[] = {
        { "the serial that ended", 3, { false, false, false, true } },
        { "a later serial", 4, { false, false, false, false } },
        { "an earlier serial", 2, { false, false, false, false } },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        std::vector<std::unique_ptr<Item>> items;
        FrameQueue<Item*, 8> queue;
        auto pushOne = [&]
        {
            items.push_back (std::make_unique<Item> (Item { 3, (int) items.size() }));
            Item* item = items.back().get();
            ASSERT_TRUE (queue.push (item));
        };
        pushOne();

        const std::function<void()> steps[] = { pushOne, pushOne, pushOne, [&] { queue.markEnd (3); } };
        for (size_t step = 0; step < std::size (steps); ++step)
        {
            steps[step]();
            Item* taken = nullptr;
            while (queue.peekCurrent (r.serialAsked, [] (Item*) {}) != nullptr)
                queue.pop (taken);
            EXPECT_EQ (queue.isDrainedAt (r.serialAsked), r.drainedAfterStep[step]) << "step " << step;
        }
    }

    // An end marked while the consumer still has items to take.
    FrameQueue<Item*, 8> queue;
    Item a { 1, 0 }, b { 1, 1 };
    Item* pa = &a;
    Item* pb = &b;
    queue.push (pa);
    queue.push (pb);
    queue.markEnd (1);
    Item* taken = nullptr;
    queue.pop (taken);
    EXPECT_FALSE (queue.isDrainedAt (1)) << "one item is still to be taken";
    queue.pop (taken);
    EXPECT_TRUE (queue.isDrainedAt (1));
}
