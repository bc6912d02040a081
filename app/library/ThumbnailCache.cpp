/*
 * Keeps decoded thumbnail pictures in one process-wide cache, keyed by a number and checked
 * against the file each came from, most recently used first. A list holds the entries in order of
 * use, and a map points each key at its list node, so lookups, moves to the front and removals
 * need no search. Every public method takes the mutex; findEntry and trim expect it to be held
 * already. A lookup counts as a use, and trimming drops the least recently used entries whose
 * pictures nobody else holds.
 */
#include "library/ThumbnailCache.h"

ThumbnailCache& ThumbnailCache::shared()
{
    // Leaked on purpose: items in static objects may forget their pictures
    // after function-local statics are gone.
    static auto* instance = new ThumbnailCache();
    return *instance;
}

// The caller holds the lock. A key whose entry came from another file counts as absent. A hit is
// spliced to the front, which keeps the map's iterator valid.
ThumbnailCache::Entry* ThumbnailCache::findEntry (juce::uint64 key, const juce::File& file)
{
    const auto found = byKey.find (key);

    if (found == byKey.end() || found->second->file != file)
        return nullptr;

    order.splice (order.begin(), order, found->second);
    return &*found->second;
}

// A picture decoded for less than minWidth counts as missing: one kept for width 128 does not
// answer a request for 256.
juce::Image ThumbnailCache::find (juce::uint64 key, const juce::File& file, int minWidth)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto* entry = findEntry (key, file);
    return entry != nullptr && entry->decodedForWidth >= minWidth ? entry->picture : juce::Image();
}

juce::Image ThumbnailCache::findAny (juce::uint64 key, const juce::File& file, int& decodedForWidth)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto* entry = findEntry (key, file);

    if (entry == nullptr)
        return {};

    decodedForWidth = entry->decodedForWidth;
    return entry->picture;
}

void ThumbnailCache::keep (juce::uint64 key, const juce::File& file, juce::Image picture, int decodedForWidth)
{
    if (! picture.isValid())
        return;

    const std::lock_guard<std::mutex> guard (lock);

    if (auto* entry = findEntry (key, file))
    {
        // A picture decoded for a larger width is not replaced by a smaller one.
        if (entry->decodedForWidth > decodedForWidth)
            return;

        entry->picture = std::move (picture);
        entry->decodedForWidth = decodedForWidth;
        return;
    }

    if (const auto old = byKey.find (key); old != byKey.end())
    {
        order.erase (old->second);
        byKey.erase (old);
    }

    order.push_front ({ key, file, std::move (picture), decodedForWidth });
    byKey[key] = order.begin();
    trim();
}

void ThumbnailCache::forget (juce::uint64 key)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (const auto found = byKey.find (key); found != byKey.end())
    {
        order.erase (found->second);
        byKey.erase (found);
    }
}

void ThumbnailCache::trim()
{
    // From the least recently used on; a picture still held elsewhere stays,
    // or the same picture would be decoded a second time while it shows. The
    // newest stays too: nobody has had the chance to take it yet.
    for (auto it = order.end(); (int) order.size() > capacity && --it != order.begin();)
    {
        if (it->picture.getReferenceCount() > 1)
            continue;

        byKey.erase (it->key);
        it = order.erase (it);
    }
}

void ThumbnailCache::releaseUnused()
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto it = order.begin(); it != order.end();)
    {
        if (it->picture.getReferenceCount() > 1)
        {
            ++it;
            continue;
        }

        byKey.erase (it->key);
        it = order.erase (it);
    }
}

void ThumbnailCache::setCapacity (int maxPictures)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Zero or a negative count becomes 1.
    capacity = juce::jmax (1, maxPictures);
    trim();
}

int ThumbnailCache::getCapacity() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return capacity;
}

int ThumbnailCache::size() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) order.size();
}
