/*
 * Watches the USB bus, through an injected backend, for a supported camera. scan takes the first
 * device whose vendor id matches and whose product id is in the supported table, keeps its
 * descriptor, reads its strings and notifies listeners only when the connected state flips.
 * Listeners are kept in a mutex-guarded set and called from a copy.
 */
#include "core/CameraDeviceMonitor.h"

#include "core/SupportedCameras.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

CameraDeviceMonitor::CameraDeviceMonitor (UsbBackend& usbToUse)
    : usb (usbToUse)
{
    // libusb 1.0.26 crashes when asked for a device list without a context, so
    // a failed init must keep every later scan away from the bus.
    usbReady = usb.init() == LIBUSB_SUCCESS;

    // No listener exists yet, so a camera found here raises no callback, but isConnected is
    // already true.
    if (usbReady)
        scan();
}

CameraDeviceMonitor::~CameraDeviceMonitor()
{
    if (usbReady)
        usb.exit();
}

void CameraDeviceMonitor::scan()
{
    const bool wasConnected = connected;
    // Cleared each scan; it stays false unless a device matches, and only the first match counts.
    connected = false;

    libusb_device** list = nullptr;
    // After a failed init the count is 0 and list stays null, so the loop and the free are both
    // skipped; a negative error count skips them too.
    const ssize_t count = usbReady ? usb.getDeviceList (&list) : 0;

    for (ssize_t i = 0; i < count; ++i)
    {
        libusb_device_descriptor descriptor {};

        if (usb.getDeviceDescriptor (list[i], &descriptor) != LIBUSB_SUCCESS
             || descriptor.idVendor != ardvaneUsbVendorId)
            continue;

        const int row = findSupportedCameraRow (descriptor.idProduct);

        if (row < 0)
            continue;

        deviceDescriptor = descriptor;
        connected = true;
        readCameraStrings (list[i], row);
        break;
    }

    if (count >= 0 && list != nullptr)
        usb.freeDeviceList (list, 1);   // an empty list is allocated too

    // Two scans with a camera present, or one camera swapped for another between scans, notify
    // nothing.
    if (connected != wasConnected)
        notifyListeners();
}

void CameraDeviceMonitor::readCameraStrings (libusb_device* device, int row)
{
    libusb_device_handle* handle = nullptr;

    if (usb.open (device, &handle) != LIBUSB_SUCCESS)
    {
        // When the device cannot be opened, the names come from fixed text and the supported
        // table's row.
        manufacturer = "ARDVANE";
        product = supportedCameraModels[(size_t) row];
        return;
    }

    // Each descriptor index is paired with the string it fills; index 0 means the device has no
    // such string.
    const std::pair<uint8_t, std::string*> strings[] {
        { deviceDescriptor.iManufacturer, &manufacturer },
        { deviceDescriptor.iProduct,      &product },
        { deviceDescriptor.iSerialNumber, &serialNumber }
    };

    for (const auto& [index, target] : strings)
    {
        unsigned char buffer[128] {};

        if (index == 0)
            continue;

        // Example: a reported length of 200 is capped at 127, and strnlen also stops at the first
        // NUL.
        const int length = usb.getStringDescriptorAscii (handle, index, buffer, (int) sizeof (buffer));

        if (length < 0)
            continue;

        // The backend's length is trusted no further than the buffer it filled.
        const std::string text (reinterpret_cast<const char*> (buffer),
                                strnlen (reinterpret_cast<const char*> (buffer),
                                         std::min<size_t> ((size_t) length, sizeof (buffer) - 1)));
        std::printf ("\tString (0x%02X): \"%s\"\n", index, text.c_str());
        *target = text;
    }

    std::fflush (stdout);
    usb.close (handle);
}

std::string CameraDeviceMonitor::getVersionString() const
{
    if (! connected)
        return {};

    char text[8] {};
    // Example: bcdDevice 0x0102 gives "0102"; four hex digits and the NUL fit in 8 bytes.
    std::snprintf (text, sizeof (text), "%04X", (unsigned) deviceDescriptor.bcdDevice);
    std::printf ("Device versions - bcdVer: %04X, szVer: %s\n", (unsigned) deviceDescriptor.bcdDevice, text);
    std::fflush (stdout);
    return text;
}

void CameraDeviceMonitor::addListener (CameraDeviceListener* listener)
{
    // Null is ignored; being a set, a repeated add has no effect and one remove undoes it.
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (listenerLock);
    listeners.insert (listener);
}

void CameraDeviceMonitor::removeListener (CameraDeviceListener* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (listenerLock);
    listeners.erase (listener);
}

bool CameraDeviceMonitor::hasListener (CameraDeviceListener* listener)
{
    // Takes the lock itself, so it must never be called while listenerLock is held.
    const std::lock_guard<std::mutex> lock (listenerLock);
    return listeners.count (listener) != 0;
}

void CameraDeviceMonitor::notifyListeners()
{
    // Called on a copy and outside the lock so that a listener may remove
    // itself; one removed by an earlier listener in this round is skipped.
    std::vector<CameraDeviceListener*> toCall;
    {
        const std::lock_guard<std::mutex> lock (listenerLock);
        toCall.assign (listeners.begin(), listeners.end());
    }

    // Read once, so every listener in this round gets the same callback.
    const bool nowConnected = connected;

    for (auto* listener : toCall)
    {
        if (! hasListener (listener))
            continue;

        if (nowConnected)
            listener->cameraConnected();
        else
            listener->cameraDisconnected();
    }
}
