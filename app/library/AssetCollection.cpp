/*
 * Owns the library's assets in insertion order, with a hash map from id to asset that is built
 * only on the first findById and is used only while indexed is true. While that map exists, add,
 * readFrom and remove keep it current; clear drops it until the next lookup. writeTo and readFrom
 * store each asset as an "Asset" child carrying its type code, and readFrom makes a FileAsset or
 * an AlbumAsset from that code. Listeners hear collectionChanged after add, remove and readFrom,
 * and assetChanged from assetUpdated.
 */
#include "library/AssetCollection.h"

#include "library/AlbumAsset.h"
#include "library/FileAsset.h"

namespace
{
    const juce::Identifier assetNodeType { "Asset" };
}

AssetCollection::~AssetCollection()
{
    clear();
    listeners.clear();
}

void AssetCollection::add (Asset* asset)
{
    if (asset == nullptr)
        return;

    assets.emplace_back (asset);
    index (asset);
    sendCollectionChanged();
}

void AssetCollection::index (Asset* asset) const
{
    // The first of several with one id stays the one found.
    if (indexed)
        byId.emplace (asset->getAssetId(), asset);
}

void AssetCollection::remove (int id)
{
    for (auto it = assets.begin(); it != assets.end(); ++it)
    {
        if ((*it)->getAssetId() == id)
        {
            // The asset is taken out of the vector before it is destroyed, so its destructor runs
            // while the collection no longer holds it.
            std::unique_ptr<Asset> removed (std::move (*it));
            assets.erase (it);
            removed.reset();

            // Another asset may share the id: after its entry is erased, the earliest remaining
            // one takes it. For example, with A and B both id 5, remove (5) deletes A, and B is
            // then found.
            if (indexed)
            {
                byId.erase (id);

                for (const auto& a : assets)
                {
                    if (a->getAssetId() == id)
                    {
                        byId.emplace (id, a.get());
                        break;
                    }
                }
            }

            sendCollectionChanged();
            // Only the first asset with the id is removed.
            return;
        }
    }
}

void AssetCollection::clear()
{
    // Moved out first so that a destructor looking at the collection sees it
    // already empty.
    auto old = std::move (assets);
    assets.clear();
    byId.clear();
    indexed = false;
    // The old assets are destroyed only here, after the collection is already empty.
    old.clear();
}

Asset* AssetCollection::getAsset (int index) const
{
    return juce::isPositiveAndBelow (index, (int) assets.size()) ? assets[(size_t) index].get() : nullptr;
}

Asset* AssetCollection::findById (int id) const
{
    // The map is filled in vector order, so the first asset of a shared id is the one found.
    if (! indexed)
    {
        byId.clear();
        byId.reserve (assets.size());
        indexed = true;

        for (const auto& a : assets)
            index (a.get());
    }

    const auto found = byId.find (id);
    return found != byId.end() ? found->second : nullptr;
}

void AssetCollection::assetUpdated (int id)
{
    auto* asset = findById (id);
    // An unknown id reaches the listeners as a null asset.
    listeners.call ([asset] (AssetCollectionListener& l) { l.assetChanged (asset); });
}

void AssetCollection::addListener (AssetCollectionListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void AssetCollection::removeListener (AssetCollectionListener* listener)
{
    listeners.remove (listener);
}

void AssetCollection::writeTo (juce::ValueTree& tree) const
{
    for (const auto& a : assets)
    {
        juce::ValueTree node (assetNodeType);
        node.setProperty (AssetProperties::type, a->getType(), nullptr);
        a->writeTo (node);
        tree.appendChild (node, nullptr);
    }
}

void AssetCollection::readFrom (const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto node = tree.getChild (i);
        const int type = (int) node.getProperty (AssetProperties::type, 0);
        std::unique_ptr<Asset> asset;

        // A node without a type reads as 0 and is skipped, like any unknown code.
        if (type == FileAsset::typeCode)
            asset = std::make_unique<FileAsset>();
        else if (type == AlbumAsset::typeCode)
            asset = std::make_unique<AlbumAsset> (juce::String());
        else
            continue;

        asset->readFrom (node);
        // This has an effect only when the map is already built; otherwise the next findById
        // indexes everything.
        index (asset.get());
        assets.push_back (std::move (asset));
    }

    sendCollectionChanged();
}

void AssetCollection::sendCollectionChanged()
{
    listeners.call ([] (AssetCollectionListener& l) { l.collectionChanged(); });
}
