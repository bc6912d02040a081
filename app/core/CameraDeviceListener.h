#pragma once

/** Hears when a supported camera appears on or disappears from the USB bus.
    Called on the thread that runs CameraDeviceMonitor::scan (the message thread). */
class CameraDeviceListener
{
public:
    virtual ~CameraDeviceListener() = default;

    virtual void cameraConnected() {}
    virtual void cameraDisconnected() {}
};
