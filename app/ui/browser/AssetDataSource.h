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
};
