// The queues' serial rule: a consumer never gets an item stamped before the
// seek it knows of, never drops one of a later seek, and every stale item it
// passes goes back where it came from.
#include "engine/video/FrameQueue.h"

#include <gtest/gtest.h>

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
