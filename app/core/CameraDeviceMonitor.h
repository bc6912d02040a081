#pragma once

#include "core/CameraDeviceListener.h"
#include "platform/UsbBackend.h"

#include <mutex>
#include <set>
#include <string>

/** Finds out with one scan of the USB device list whether one of the maker's
    supported cameras is attached, and tells its listeners when that changes.
    There is no polling: the owner calls scan() when it wants a fresh look.

    Threads: built, scanned and destroyed on the message thread. Listeners may
    be added and removed from any thread; they are called on the scanning
    thread, outside the lock, so a listener may add or remove listeners (itself
    included) from its callback.
*/
class CameraDeviceMonitor final
{
public:
    /** Initialises libusb and scans once. When libusb cannot be initialised the
        monitor stays disconnected for good and never touches the bus. */
    explicit CameraDeviceMonitor (UsbBackend& usb = UsbBackend::libusb());
    ~CameraDeviceMonitor();

    /** Rescans the bus; when the connected state changed, calls cameraConnected
        or cameraDisconnected once on each listener. */
    void scan();

    bool isConnected() const                    { return connected; }

    /** The camera's device release number as four upper-case hex digits
        ("0105"), or "" when no camera is connected. Also prints it. */
    std::string getVersionString() const;

    /** The camera's USB product string, or its model name when it could not be
        opened. Kept from the last camera seen even after it went away. */
    std::string getProductName() const          { return product; }
    std::string getManufacturer() const         { return manufacturer; }
    std::string getSerialNumber() const         { return serialNumber; }

    /** The camera's storage folder is not known over USB: always "". */
    std::string getDevicePath() const           { return {}; }

    /** A null pointer is ignored; adding twice keeps one entry. */
    void addListener (CameraDeviceListener* listener);
    void removeListener (CameraDeviceListener* listener);

private:
    void readCameraStrings (libusb_device* device, int row);
    void notifyListeners();
    bool hasListener (CameraDeviceListener* listener);

    UsbBackend& usb;
    bool usbReady = false;

    std::set<CameraDeviceListener*> listeners;
    std::mutex listenerLock;
    libusb_device_descriptor deviceDescriptor {};
    bool connected = false;
    std::string manufacturer, product, serialNumber;

    CameraDeviceMonitor (const CameraDeviceMonitor&) = delete;
    CameraDeviceMonitor& operator= (const CameraDeviceMonitor&) = delete;
};
