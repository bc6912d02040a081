/*
 * Default lookup of a shown item by id, walking the source's items in display order.
 */
#include "ui/browser/AssetDataSource.h"

#include "library/Asset.h"

Asset* AssetDataSource::findShownAsset (int id)
{
    // Null items are skipped, and the first item with a matching id wins.
    for (int i = 0; i < getNumAssets(); ++i)
        if (auto* asset = getAsset (i); asset != nullptr && asset->getAssetId() == id)
            return asset;

    return nullptr;
}
