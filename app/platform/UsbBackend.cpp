/*
 * Forwards each UsbBackend call to the libusb function of the same name, with every context
 * argument given as nullptr, so all of them act on libusb's default context. UsbBackend::libusb()
 * hands out one instance that every caller shares.
 */
#include "platform/UsbBackend.h"

namespace
{
    class LibusbBackend final : public UsbBackend
    {
    public:
        // A null context makes libusb set up, or count one more use of, its default context; each
        // init needs a matching exit.
        int init() override                                     { return libusb_init (nullptr); }
        void exit() override                                    { libusb_exit (nullptr); }
        ssize_t getDeviceList (libusb_device*** list) override  { return libusb_get_device_list (nullptr, list); }
        void freeDeviceList (libusb_device** list, int unrefDevices) override
        {
            libusb_free_device_list (list, unrefDevices);
        }
        int getDeviceDescriptor (libusb_device* device, libusb_device_descriptor* descriptor) override
        {
            return libusb_get_device_descriptor (device, descriptor);
        }
        int open (libusb_device* device, libusb_device_handle** handle) override
        {
            return libusb_open (device, handle);
        }
        void close (libusb_device_handle* handle) override      { libusb_close (handle); }
        int getStringDescriptorAscii (libusb_device_handle* handle, uint8_t index,
                                      unsigned char* data, int length) override
        {
            return libusb_get_string_descriptor_ascii (handle, index, data, length);
        }
    };
}

UsbBackend& UsbBackend::libusb()
{
    // A function-local static is built on the first call and lives until the process exits, so
    // every caller gets the same object.
    static LibusbBackend backend;
    return backend;
}
