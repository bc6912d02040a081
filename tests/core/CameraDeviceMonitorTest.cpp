#include "core/CameraDeviceMonitor.h"
#include "core/SupportedCameras.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
    // A descriptor, whether opening succeeds, and the string descriptors keyed by index.
    struct FakeDevice
    {
        libusb_device_descriptor descriptor {};
        bool canOpen = true;
        std::map<uint8_t, std::string> strings;   // readable string descriptors
    };

    FakeDevice makeDevice (uint16_t vendor, uint16_t product, uint16_t bcdDevice)
    {
        FakeDevice device;
        device.descriptor.bLength = LIBUSB_DT_DEVICE_SIZE;
        device.descriptor.bDescriptorType = LIBUSB_DT_DEVICE;
        device.descriptor.idVendor = vendor;
        device.descriptor.idProduct = product;
        device.descriptor.bcdDevice = bcdDevice;
        device.descriptor.iManufacturer = 1;
        device.descriptor.iProduct = 2;
        device.descriptor.iSerialNumber = 3;
        // The indices match iManufacturer, iProduct and iSerialNumber; the product text holds
        // bcdDevice in decimal, so 0x0105 gives "Camera 261".
        device.strings = { { 1, "Maker" }, { 2, "Camera " + std::to_string (bcdDevice) }, { 3, "SN" + std::to_string (product) } };
        return device;
    }

    FakeDevice makeCamera (size_t row, uint16_t bcdDevice)
    {
        // at() throws for a row outside the product-id table.
        return makeDevice (ardvaneUsbVendorId, supportedCameraProductIds.at (row), bcdDevice);
    }

    // Stands in for libusb: a bus of fake devices, with counts of what was
    // taken and given back so the monitor's bookkeeping can be checked.
    class FakeUsb final : public UsbBackend
    {
    public:
        std::vector<FakeDevice> devices;
        int initResult = LIBUSB_SUCCESS;
        bool listFails = false;
        int initCalls = 0, exitCalls = 0, listCalls = 0, listsFreed = 0, openHandles = 0;

        int init() override             { ++initCalls; return initResult; }
        void exit() override            { ++exitCalls; }

        // The list points at the elements of devices itself, so it stays valid only while devices
        // is not reassigned.
        ssize_t getDeviceList (libusb_device*** list) override
        {
            ++listCalls;

            if (listFails)
                return LIBUSB_ERROR_NO_MEM;

            // Only the latest list is kept, which lets freeDeviceList check that it gets that
            // exact list back.
            listStorage.clear();

            for (auto& device : devices)
                listStorage.push_back (reinterpret_cast<libusb_device*> (&device));

            // A null terminator ends the list, as libusb's does; the count returned leaves it out.
            listStorage.push_back (nullptr);
            *list = listStorage.data();
            return (ssize_t) devices.size();
        }

        void freeDeviceList (libusb_device** list, int) override
        {
            EXPECT_EQ (list, listStorage.data());
            ++listsFreed;
        }

        int getDeviceDescriptor (libusb_device* device, libusb_device_descriptor* descriptor) override
        {
            *descriptor = fake (device).descriptor;
            return LIBUSB_SUCCESS;
        }

        int open (libusb_device* device, libusb_device_handle** handle) override
        {
            if (! fake (device).canOpen)
                return LIBUSB_ERROR_ACCESS;

            // openHandles is a net count: after a scan, zero means every handle that was opened
            // was closed.
            ++openHandles;
            *handle = reinterpret_cast<libusb_device_handle*> (device);
            return LIBUSB_SUCCESS;
        }

        void close (libusb_device_handle*) override    { --openHandles; }

        int getStringDescriptorAscii (libusb_device_handle* handle, uint8_t index,
                                      unsigned char* data, int length) override
        {
            const auto& strings = fake (reinterpret_cast<libusb_device*> (handle)).strings;
            const auto found = strings.find (index);

            // A missing index fails the way an unreadable string does.
            if (found == strings.end())
                return LIBUSB_ERROR_PIPE;

            // At most length - 1 characters are copied to leave room for the terminator, which the
            // count leaves out.
            const auto count = std::min ((int) found->second.size(), length - 1);
            std::copy_n (found->second.data(), count, data);
            data[count] = 0;
            return count;
        }

    private:
        static FakeDevice& fake (libusb_device* device)   { return *reinterpret_cast<FakeDevice*> (device); }

        std::vector<libusb_device*> listStorage;
    };

    struct CountingListener final : public CameraDeviceListener
    {
        int connections = 0, disconnections = 0;
        void cameraConnected() override      { ++connections; }
        void cameraDisconnected() override   { ++disconnections; }
    };
}

TEST (CameraDeviceMonitor, FindsTheFirstSupportedCameraOnTheBus)
{
    const size_t lastRow = supportedCameraModels.size() - 1;
    const uint16_t unknownProduct = 0xffff;
    // A precondition: if 0xffff were in the table, the "not in the table" case would prove
    // nothing.
    ASSERT_EQ (findSupportedCameraRow (unknownProduct), -1);

    auto unopenable = makeCamera (lastRow, 0x0110);
    unopenable.canOpen = false;
    auto noStrings = makeCamera (0, 0x0105);
    noStrings.strings.clear();

    struct Case
    {
        const char* name;
        std::vector<FakeDevice> devices;
        bool connected;
        std::string version, manufacturer, product, serial;
    };

    // Versions are expected as four uppercase hex digits: 0x1A2B gives "1A2B" and, in decimal,
    // "Camera 6699". A camera that cannot be opened is still connected but takes a fixed maker
    // name and its model name from the table, with no serial.
    const std::vector<Case> cases {
        { "no devices", {}, false, "", "", "", "" },
        { "another maker's device with a table product id",
          { makeDevice (0x1209, supportedCameraProductIds[0], 0x0105) }, false, "", "", "", "" },
        { "the maker's device that is not in the table",
          { makeDevice (ardvaneUsbVendorId, unknownProduct, 0x0105) }, false, "", "", "", "" },
        { "a supported camera behind other devices",
          { makeDevice (0x1209, 1, 1), makeCamera (3, 0x0105) }, true, "0105", "Maker", "Camera 261",
          "SN" + std::to_string (supportedCameraProductIds[3]) },
        { "two cameras: the first counts",
          { makeCamera (1, 0x1A2B), makeCamera (2, 0x0105) }, true, "1A2B", "Maker", "Camera 6699",
          "SN" + std::to_string (supportedCameraProductIds[1]) },
        { "a camera that cannot be opened", { unopenable }, true, "0110", "ARDVANE", supportedCameraModels[lastRow], "" },
        { "a camera whose strings cannot be read", { noStrings }, true, "0105", "", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeUsb usb;
        usb.devices = c.devices;
        CameraDeviceMonitor monitor (usb);

        EXPECT_EQ (monitor.isConnected(), c.connected);
        EXPECT_EQ (monitor.getVersionString(), c.version);
        EXPECT_EQ (monitor.getManufacturer(), c.manufacturer);
        EXPECT_EQ (monitor.getProductName(), c.product);
        EXPECT_EQ (monitor.getSerialNumber(), c.serial);
        // No case expects a device path.
        EXPECT_EQ (monitor.getDevicePath(), "");
        // Every list taken must be freed and every handle closed, whatever the case.
        EXPECT_EQ (usb.listsFreed, usb.listCalls);
        EXPECT_EQ (usb.openHandles, 0);
    }
}

TEST (CameraDeviceMonitor, PrintsTheStringsItReadsAndTheVersion)
{
    auto camera = makeCamera (0, 0x0a0b);
    // With the serial index left out of the strings, only the two readable strings may be printed,
    // with their indices in two-digit uppercase hex.
    camera.descriptor.iProduct = 0x1a;
    camera.strings = { { 1, "Maker" }, { 0x1a, "V1" } };   // no serial-number string

    FakeUsb usb;
    usb.devices = { camera };

    testing::internal::CaptureStdout();
    CameraDeviceMonitor monitor (usb);
    // The capture spans the constructor's scan and this call; the expected text holds the strings,
    // then the version line.
    monitor.getVersionString();

    EXPECT_EQ (testing::internal::GetCapturedStdout(),
               "\tString (0x01): \"Maker\"\n"
               "\tString (0x1A): \"V1\"\n"
               "Device versions - bcdVer: 0A0B, szVer: 0A0B\n");
}

TEST (CameraDeviceMonitor, TellsListenersOncePerChangeOfState)
{
    FakeUsb usb;
    CameraDeviceMonitor monitor (usb);
    CountingListener listener;
    // The duplicate and the null are added on purpose: the counts below expect one call per
    // change, so both must be ignored.
    monitor.addListener (&listener);
    monitor.addListener (&listener);
    monitor.addListener (nullptr);

    // The bus is still empty, so there is no change from disconnected and no call.
    monitor.scan();
    EXPECT_EQ (listener.connections + listener.disconnections, 0);

    usb.devices = { makeCamera (4, 0x0105) };
    monitor.scan();
    // A second scan in the same state must not call again.
    monitor.scan();
    EXPECT_EQ (listener.connections, 1);
    EXPECT_EQ (listener.disconnections, 0);

    // Another supported camera in place of the first is no change of state.
    usb.devices = { makeCamera (5, 0x0200) };
    monitor.scan();
    EXPECT_EQ (listener.connections, 1);

    usb.devices.clear();
    monitor.scan();
    EXPECT_EQ (listener.disconnections, 1);
    EXPECT_FALSE (monitor.isConnected());
    EXPECT_EQ (monitor.getVersionString(), "");
    // The version is cleared on disconnect, but the product name keeps the last camera's: 0x0200
    // gives "Camera 512".
    EXPECT_EQ (monitor.getProductName(), "Camera 512");   // kept from the last camera seen

    monitor.removeListener (&listener);
    usb.devices = { makeCamera (4, 0x0105) };
    // The removed listener is not told of this reconnection.
    monitor.scan();
    EXPECT_EQ (listener.connections, 1);
}

TEST (CameraDeviceMonitor, AFailedListingCountsAsNoCamera)
{
    FakeUsb usb;
    usb.devices = { makeCamera (0, 0x0105) };
    CameraDeviceMonitor monitor (usb);
    CountingListener listener;
    monitor.addListener (&listener);

    usb.listFails = true;
    // The constructor's scan found the camera, so the failed listing is a change to disconnected.
    monitor.scan();

    EXPECT_FALSE (monitor.isConnected());
    EXPECT_EQ (listener.disconnections, 1);
    // Only the constructor's list was freed; a listing that fails must not be freed.
    EXPECT_EQ (usb.listsFreed, 1);
}

TEST (CameraDeviceMonitor, AFailedInitKeepsTheMonitorOffTheBus)
{
    FakeUsb usb;
    usb.initResult = LIBUSB_ERROR_OTHER;
    usb.devices = { makeCamera (0, 0x0105) };
    CountingListener listener;
    {
        CameraDeviceMonitor monitor (usb);
        monitor.addListener (&listener);
        monitor.scan();

        EXPECT_FALSE (monitor.isConnected());
        EXPECT_EQ (monitor.getVersionString(), "");
    }
    // No listing and no exit are expected: exit pairs only with an init that succeeded.
    EXPECT_EQ (usb.listCalls, 0);
    EXPECT_EQ (usb.exitCalls, 0);
    EXPECT_EQ (listener.connections + listener.disconnections, 0);
}

TEST (CameraDeviceMonitor, ReleasesLibusbOnceWhenDestroyed)
{
    FakeUsb usb;
    {
        CameraDeviceMonitor monitor (usb);
        EXPECT_EQ (usb.initCalls, 1);
        // The constructor both initialises and scans, once each.
        EXPECT_EQ (usb.listCalls, 1);   // the constructor scans
    }
    EXPECT_EQ (usb.exitCalls, 1);
}

TEST (CameraDeviceMonitor, AListenerMayRemoveListenersFromItsCallback)
{
    struct RemovingListener final : public CameraDeviceListener
    {
        CameraDeviceMonitor* monitor = nullptr;
        CameraDeviceListener* toRemove = nullptr;
        int calls = 0;

        void cameraConnected() override
        {
            ++calls;
            // This removes a listener while the monitor is still notifying its listeners.
            monitor->removeListener (toRemove);
        }
    };

    FakeUsb usb;
    CameraDeviceMonitor monitor (usb);
    RemovingListener self, first, second;
    self.monitor = first.monitor = second.monitor = &monitor;
    self.toRemove = &self;

    // Each of these two removes the other: whichever is called first, the
    // other must not be called any more.
    first.toRemove = &second;
    second.toRemove = &first;

    for (auto* l : { &self, &first, &second })
        monitor.addListener (l);

    usb.devices = { makeCamera (0, 0x0105) };
    monitor.scan();

    EXPECT_EQ (self.calls, 1);
    // Exactly one of the pair is called, because whichever runs first removes the other.
    EXPECT_EQ (first.calls + second.calls, 1);

    usb.devices.clear();
    monitor.scan();
    usb.devices = { makeCamera (0, 0x0105) };
    monitor.scan();
    // self removed itself during its first call, so it is not called on the reconnection.
    EXPECT_EQ (self.calls, 1);
}
