/*
 * Keeps the album's members as a vector of ids in order, saved after the base Asset's properties
 * as one child node of type "a" per id, holding that id, and read back in child order. addId and
 * removeId tell the listeners with collectionChanged; readFrom and clear tell nobody.
 */
#include "library/AlbumAsset.h"

#include "library/LibraryIcons.h"

#include <algorithm>

namespace
{
    const juce::Identifier memberType { "a" };
}

AlbumAsset::AlbumAsset (const juce::String& albumName)
    : Asset (albumName)
{
    builtInPicture = LibraryIcons::albumAsset();
}

AlbumAsset::~AlbumAsset()
{
    listeners.clear();
}

void AlbumAsset::writeTo (juce::ValueTree& node) const
{
    Asset::writeTo (node);

    for (const int id : ids)
    {
        juce::ValueTree member (memberType);
        member.setProperty (AssetProperties::id, id, nullptr);
        node.appendChild (member, nullptr);
    }
}

void AlbumAsset::readFrom (const juce::ValueTree& node)
{
    Asset::readFrom (node);

    // Every child counts as a member whatever its type; a child with no id property reads as 0.
    for (const auto& member : node)
        ids.push_back ((int) member.getProperty (AssetProperties::id, 0));
}

void AlbumAsset::addId (int id)
{
    ids.push_back (id);
    listeners.call ([] (AssetCollectionListener& l) { l.collectionChanged(); });
}

void AlbumAsset::removeId (int id)
{
    // Only the first match goes, since the same id may appear more than once.
    const auto it = std::find (ids.begin(), ids.end(), id);

    if (it == ids.end())
        return;

    ids.erase (it);
    listeners.call ([] (AssetCollectionListener& l) { l.collectionChanged(); });
}

void AlbumAsset::addListener (AssetCollectionListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void AlbumAsset::removeListener (AssetCollectionListener* listener)
{
    listeners.remove (listener);
}
