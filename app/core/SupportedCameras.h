#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** The maker's USB vendor id, shared by every supported camera. */
constexpr uint16_t ardvaneUsbVendorId = 0x3a7a;

/** The supported cameras: model names and their USB product ids, index-aligned
    (row i of one belongs to row i of the other). Read-only after static
    initialisation; any thread. */
extern const std::vector<std::string> supportedCameraModels;
extern const std::vector<uint16_t> supportedCameraProductIds;

/** The row of a product id in the table, or -1 when it is not a supported camera. */
int findSupportedCameraRow (uint16_t productId);
