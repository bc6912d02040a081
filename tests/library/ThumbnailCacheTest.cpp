/*
 * Checks the thumbnail cache through its public calls. keep stores a picture under a key, together
 * with the file it came from and the width it was decoded at; find and findAny look one up;
 * setCapacity and forget shrink the cache. Eviction is checked against pictures the caller still
 * holds.
 */
#include "library/ThumbnailCache.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image picture()
    {
        return juce::Image (juce::Image::RGB, 4, 4, true);
    }

    const juce::File fileA ("/lib/Thumbnails/img1.jpg"), fileB ("/lib/Thumbnails/img2.jpg");
}

TEST (ThumbnailCache, KeepsItsCapacityButNeverAPictureSomeoneStillHolds)
{
    ThumbnailCache cache;
    // Capacity 3 with one picture held leaves room for two of keys 2 to 6; the test expects 4 to
    // be dropped and 6, the newest, to be kept.
    cache.setCapacity (3);

    auto held = picture();
    cache.keep (1, fileA, held, 100);   // the oldest, but shown by a tile
    for (juce::uint64 key = 2; key <= 6; ++key)
        cache.keep (key, fileA, picture(), 100);

    EXPECT_EQ (cache.size(), 3);
    EXPECT_TRUE (cache.find (1, fileA, 0) == held);
    EXPECT_FALSE (cache.find (4, fileA, 0).isValid());
    EXPECT_TRUE (cache.find (6, fileA, 0).isValid());

    // Once let go of, it goes in its turn.
    held = {};
    // Key 6 was looked up after key 1, so with room for one entry it is the one kept.
    cache.setCapacity (1);
    EXPECT_EQ (cache.size(), 1);
    EXPECT_TRUE (cache.find (6, fileA, 0).isValid());   // the most recently used stays
}

TEST (ThumbnailCache, AnEntryAnswersOnlyForItsFileAndAWidthItWasDecodedFor)
{
    ThumbnailCache cache;
    const auto large = picture(), small = picture();

    cache.keep (1, fileA, large, 400);
    cache.keep (1, fileA, small, 120);   // smaller: the larger stays
    EXPECT_TRUE (cache.find (1, fileA, 400) == large);
    EXPECT_FALSE (cache.find (1, fileB, 0).isValid());

    int width = 0;
    cache.keep (1, fileB, small, 120);   // another file replaces it
    EXPECT_TRUE (cache.findAny (1, fileB, width) == small);
    EXPECT_EQ (width, 120);
    // The third argument of find is a minimum width: 121 is more than the 120 this entry was
    // decoded at.
    EXPECT_FALSE (cache.find (1, fileB, 121).isValid());
    EXPECT_FALSE (cache.find (1, fileA, 0).isValid());

    cache.forget (1);
    EXPECT_EQ (cache.size(), 0);
}
