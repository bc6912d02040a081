#pragma once

#include "library/Asset.h"
#include "library/AssetCollectionListener.h"

#include <memory>
#include <unordered_map>
#include <vector>

/*  An owning, ordered list of assets (insertion order) with listeners.

    Message thread only: the collection, its assets and its listeners.
    A pointer from getAsset or findById stays valid until that asset is
    removed or the collection is cleared or destroyed.
*/
class AssetCollection final
{
public:
    AssetCollection() = default;
    virtual ~AssetCollection();

    /** Takes ownership, appends, tells the listeners. */
    void add (Asset* asset);

    /** Deletes the first asset with the id and tells the listeners; an
        unknown id changes nothing and tells nobody. */
    void remove (int id);

    /** Deletes every asset; tells nobody. */
    void clear();

    int size() const    { return (int) assets.size(); }

    /** Null when index is out of range. */
    Asset* getAsset (int index) const;

    /** The first asset with the id, or null. Looked up by id, not by a walk:
        the views ask for thousands at a time. */
    Asset* findById (int id) const;

    /** Tells every listener that this item changed (null when it is not here). */
    void assetUpdated (int id);

    /** A null or already present listener is ignored. Listeners are called from
        the last added to the first and may remove themselves during a call. */
    void addListener (AssetCollectionListener* listener);
    void removeListener (AssetCollectionListener* listener);

    /** Appends one "Asset" node per item, in order. */
    void writeTo (juce::ValueTree& tree) const;

    /** Appends the items of the tree's "Asset" children whose type is known,
        then tells the listeners once (also for an invalid or empty tree). */
    void readFrom (const juce::ValueTree& tree);

private:
    void sendCollectionChanged();
    void index (Asset* asset) const;

    std::vector<std::unique_ptr<Asset>> assets;
    // The first asset of each id; made at the first look-up after a change
    // that an update cannot follow.
    mutable std::unordered_map<int, Asset*> byId;
    mutable bool indexed = false;
    juce::ListenerList<AssetCollectionListener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssetCollection)
};
