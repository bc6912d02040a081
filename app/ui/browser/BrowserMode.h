#pragma once

/** The asset browser's four modes. The numbers are also the mode box's item
    ids and the values stored in the setting assetLibMode. */
namespace BrowserMode
{
    enum Mode : int
    {
        allMedia      = 1,
        recentlyAdded = 2,
        albums        = 3,
        camera        = 4
    };
}
