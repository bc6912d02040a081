/*
 * Holds the supported models and their product ids as two index-aligned tables.
 * findSupportedCameraRow maps an id to the row both tables share.
 */
#include "core/SupportedCameras.h"

#include <algorithm>

const std::vector<std::string> supportedCameraModels {
    "V1", "V1HD", "V7HD", "V5", "V6", "V5x", "V7x", "V7x-4K", "V6x-4K"
};

const std::vector<uint16_t> supportedCameraProductIds {
    0x0a01, 0x0a02, 0x0a03, 0x0a04, 0x0a05, 0x0a06, 0x0a07, 0x0a08, 0x0a09
};

int findSupportedCameraRow (uint16_t productId)
{
    const auto found = std::find (supportedCameraProductIds.begin(), supportedCameraProductIds.end(), productId);
    // The row is the iterator's distance from the start, so the third id gives 2. An unknown id
    // gives -1.
    return found == supportedCameraProductIds.end() ? -1
                                                    : static_cast<int> (found - supportedCameraProductIds.begin());
}
