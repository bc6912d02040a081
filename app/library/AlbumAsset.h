#pragma once

#include "library/Asset.h"
#include "library/AssetCollectionListener.h"

#include <vector>

/** A named, ordered list of ids of All Media items; the same id may appear
    more than once. The album does not own the items. Message thread. */
class AlbumAsset final : public Asset
{
public:
    static constexpr int typeCode = Asset::makeTypeCode ('a', 'l', 'b', 'a');

    explicit AlbumAsset (const juce::String& name);
    ~AlbumAsset() override;

    int getType() const override    { return typeCode; }

    void writeTo (juce::ValueTree& node) const override;
    void readFrom (const juce::ValueTree& node) override;

    /** Appends the id (also when present) and tells the listeners. */
    void addId (int id);

    /** Removes the first occurrence and tells the listeners; an absent id
        changes nothing and tells nobody. */
    void removeId (int id);

    /** Removes every id; tells nobody. */
    void clear()                        { ids.clear(); }

    int getNumIds() const               { return (int) ids.size(); }

    /** The caller keeps index below getNumIds(). */
    int getId (int index) const         { return ids[(size_t) index]; }

    /** A null or already present listener is ignored. Listeners are called from
        the last added to the first and may remove themselves during a call. */
    void addListener (AssetCollectionListener* listener);
    void removeListener (AssetCollectionListener* listener);

private:
    std::vector<int> ids;
    juce::ListenerList<AssetCollectionListener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlbumAsset)
};
