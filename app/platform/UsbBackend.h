#pragma once

#include <libusb.h>

#include <sys/types.h>

/** The libusb calls the camera monitor makes, on libusb's default context.

    It exists so that tests can stand in for the USB bus; the program always
    uses UsbBackend::libusb(). Each call has the meaning and result codes of the
    libusb function of the same name. Not thread-safe beyond what libusb is;
    the monitor calls it on the message thread only.
*/
class UsbBackend
{
public:
    virtual ~UsbBackend() = default;

    virtual int init() = 0;
    virtual void exit() = 0;
    virtual ssize_t getDeviceList (libusb_device*** list) = 0;
    virtual void freeDeviceList (libusb_device** list, int unrefDevices) = 0;
    virtual int getDeviceDescriptor (libusb_device* device, libusb_device_descriptor* descriptor) = 0;
    virtual int open (libusb_device* device, libusb_device_handle** handle) = 0;
    virtual void close (libusb_device_handle* handle) = 0;
    virtual int getStringDescriptorAscii (libusb_device_handle* handle, uint8_t index,
                                          unsigned char* data, int length) = 0;

    /** The real libusb. Stateless, lives for the whole process. */
    static UsbBackend& libusb();
};
