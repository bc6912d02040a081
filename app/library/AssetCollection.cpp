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
    sendCollectionChanged();
}

void AssetCollection::remove (int id)
{
    for (auto it = assets.begin(); it != assets.end(); ++it)
    {
        if ((*it)->getAssetId() == id)
        {
            std::unique_ptr<Asset> removed (std::move (*it));
            assets.erase (it);
            removed.reset();
            sendCollectionChanged();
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
    old.clear();
}

Asset* AssetCollection::getAsset (int index) const
{
    return juce::isPositiveAndBelow (index, (int) assets.size()) ? assets[(size_t) index].get() : nullptr;
}

Asset* AssetCollection::findById (int id) const
{
    for (const auto& a : assets)
        if (a->getAssetId() == id)
            return a.get();

    return nullptr;
}

void AssetCollection::assetUpdated (int id)
{
    auto* asset = findById (id);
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

        if (type == FileAsset::typeCode)
            asset = std::make_unique<FileAsset>();
        else if (type == AlbumAsset::typeCode)
            asset = std::make_unique<AlbumAsset> (juce::String());
        else
            continue;

        asset->readFrom (node);
        assets.push_back (std::move (asset));
    }

    sendCollectionChanged();
}

void AssetCollection::sendCollectionChanged()
{
    listeners.call ([] (AssetCollectionListener& l) { l.collectionChanged(); });
}
