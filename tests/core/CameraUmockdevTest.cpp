// The camera monitor through the real libusb on a USB bus faked by umockdev.
// The ctest test camera_usb_umockdev runs this program under umockdev-run with
// tests/fixtures/camera-usb.umockdev; run on its own, the bus test skips.
#include "core/CameraDeviceMonitor.h"
#include "core/SupportedCameras.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

namespace
{
    struct FixtureDevice
    {
        int vendor = -1, product = -1, bcdDevice = -1;
    };

    std::vector<FixtureDevice> readFixtureDevices()
    {
        const auto file = juce::File (CORVELA_SOURCE_DIR).getChildFile ("tests/fixtures/camera-usb.umockdev");
        std::vector<FixtureDevice> devices;

        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            if (line.startsWith ("P: "))
                devices.emplace_back();
            else if (devices.empty())
                continue;
            else if (line.startsWith ("A: idVendor="))
                devices.back().vendor = line.fromFirstOccurrenceOf ("=", false, false).getHexValue32();
            else if (line.startsWith ("A: idProduct="))
                devices.back().product = line.fromFirstOccurrenceOf ("=", false, false).getHexValue32();
            else if (line.startsWith ("A: bcdDevice="))
                devices.back().bcdDevice = line.fromFirstOccurrenceOf ("=", false, false).getHexValue32();
        }

        return devices;
    }

    bool isSupportedCamera (const FixtureDevice& device)
    {
        return device.vendor == ardvaneUsbVendorId && findSupportedCameraRow ((uint16_t) device.product) >= 0;
    }
}

// The fixture must stay meaningful when the table changes: one supported
// camera, plus decoys that only a wrong match would take for one.
TEST (CameraUmockdevFixture, HoldsOneSupportedCameraAndDecoys)
{
    const auto devices = readFixtureDevices();
    int cameras = 0, otherMakers = 0, unknownProducts = 0;

    for (const auto& device : devices)
    {
        cameras += isSupportedCamera (device) ? 1 : 0;
        otherMakers += device.vendor != ardvaneUsbVendorId && findSupportedCameraRow ((uint16_t) device.product) >= 0;
        unknownProducts += device.vendor == ardvaneUsbVendorId && findSupportedCameraRow ((uint16_t) device.product) < 0;
    }

    EXPECT_EQ (cameras, 1);
    EXPECT_GE (otherMakers, 1);
    EXPECT_GE (unknownProducts, 1);
}

TEST (CameraUmockdev, RealLibusbFindsTheCameraOfTheTestbed)
{
    if (std::getenv ("UMOCKDEV_DIR") == nullptr)
        GTEST_SKIP() << "needs umockdev-run: ctest -R camera_usb_umockdev";

    FixtureDevice camera;

    for (const auto& device : readFixtureDevices())
        if (isSupportedCamera (device))
            camera = device;

    ASSERT_GE (camera.product, 0);

    CameraDeviceMonitor monitor;

    ASSERT_TRUE (monitor.isConnected());
    EXPECT_EQ (monitor.getVersionString(),
               juce::String::toHexString (camera.bcdDevice).paddedLeft ('0', 4).toUpperCase().toStdString());

    // The testbed has no device node, so the camera cannot be opened.
    EXPECT_EQ (monitor.getManufacturer(), "ARDVANE");
    EXPECT_EQ (monitor.getProductName(), supportedCameraModels[(size_t) findSupportedCameraRow ((uint16_t) camera.product)]);
}
