#pragma once

class Asset;

/** What the tile grid shows: the items of the browser's current mode, in
    display order. Message thread. */
class AssetDataSource
{
public:
    virtual ~AssetDataSource() = default;

    virtual int getNumAssets() = 0;

    /** May be null (an album member that All Media no longer holds): the grid
        then makes no tile for that index. */
    virtual Asset* getAsset (int index) = 0;

    /** The shown item with that id, or null. The grid asks for the items of
        the tiles near the view each time it scrolls: a source of many items
        finds them by id. By default a walk of the items. */
    virtual Asset* findShownAsset (int id);

    /** The item's thumbnail, a file of the library's own thumbnail folder,
        did not decode when the grid read it: made again from the item's
        media file, it reaches the grid as a changed item. By default nothing
        happens. */
    virtual void thumbnailUnreadable (int /*id*/) {}
};
