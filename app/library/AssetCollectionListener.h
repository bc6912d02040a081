#pragma once

class Asset;

/** Hears about changes of an AssetCollection or an AlbumAsset. Called on the
    message thread. */
class AssetCollectionListener
{
public:
    virtual ~AssetCollectionListener() = default;

    /** The set or order of items changed. */
    virtual void collectionChanged() {}

    /** One item changed; null when the collection no longer holds that item. */
    virtual void assetChanged (Asset* /*asset*/) {}
};
