#pragma once

#include <juce_graphics/juce_graphics.h>

#include <list>
#include <mutex>
#include <unordered_map>

/*  The decoded thumbnail pictures of the process, a bounded number of them.
    An item holds only the path of its thumbnail: its picture is decoded when
    the library screen shows it and kept here, so memory grows with what is
    on screen, not with the library.

    Each entry belongs to one item (its key) and one file: an item whose
    thumbnail file changed finds nothing. Beyond the capacity the least
    recently used pictures go, except those someone else still holds (a tile
    on screen shows it) and the one kept last: what the cache keeps is then
    all that is held.

    Contract: any thread (an import gives its new items their pictures on its
    own thread); one lock guards the entries. Pictures are shared images:
    nobody draws into them.
*/
class ThumbnailCache final
{
public:
    /** The process's one cache. */
    static ThumbnailCache& shared();

    /** What the cache holds when no screen asks for more. */
    static constexpr int defaultCapacity = 64;

    ThumbnailCache() = default;

    /** The item's picture of that file when one decoded for at least
        minWidth pixels is kept (the most recently used from then on); a null
        image otherwise. */
    juce::Image find (juce::uint64 key, const juce::File& file, int minWidth);

    /** As find, whatever width it was decoded for, which is set. */
    juce::Image findAny (juce::uint64 key, const juce::File& file, int& decodedForWidth);

    /** Keeps the item's picture of that file, decoded for decodedForWidth
        pixels, in place of what the item had; a picture of the same file
        decoded for fewer pixels does not replace a larger one. A null picture
        changes nothing. Handed over (moved), the picture is the cache's
        alone and may go as soon as others are kept. */
    void keep (juce::uint64 key, const juce::File& file, juce::Image picture, int decodedForWidth);

    /** Drops the item's picture. */
    void forget (juce::uint64 key);

    /** Drops every picture nobody else holds. */
    void releaseUnused();

    /** At least one; the pictures beyond it that nobody else holds go. */
    void setCapacity (int maxPictures);
    int getCapacity() const;

    int size() const;

private:
    struct Entry
    {
        juce::uint64 key;
        juce::File file;
        juce::Image picture;
        int decodedForWidth;
    };

    using Order = std::list<Entry>;   // most recently used first

    Entry* findEntry (juce::uint64 key, const juce::File& file);
    void trim();

    mutable std::mutex lock;
    Order order;                                                // guarded by lock
    std::unordered_map<juce::uint64, Order::iterator> byKey;    // guarded by lock
    int capacity = defaultCapacity;                             // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (ThumbnailCache)
};
