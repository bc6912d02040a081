#pragma once

#include "core/UpdateCheckThread.h"

#include <mutex>
#include <string>

/** Checks, on its own thread ("AsyncURL2"), whether the update server
    publishes a later firmware for the connected camera's model, and if so
    shows a notice.

    Owned by the application object. configure() runs on the message thread
    and may be called again for a later check; the owner calls requestStop()
    before the windows and the settings store go and stop() (or destroys the
    checker) afterwards. Nothing is shown on any failure.
*/
class FirmwareVersionChecker final : public UpdateCheckThread
{
public:
    /** serverAddress: the server's base address; "" disables the check. */
    explicit FirmwareVersionChecker (juce::String serverAddress = buildServerAddress(),
                                     UpdateNotifier notifier = {});
    ~FirmwareVersionChecker() override;

    /** Points the checker at the model's firmware file and starts a check.
        productName: the camera's product name; currentVersion: its version
        text (four hex digits). While a check is still running it only replaces
        the two texts for the next one; the running check keeps the ones it
        started with. Message thread. */
    void configure (std::string productName, std::string currentVersion);

    /** The server path of a model's firmware file, product name escaped. */
    static juce::String filePathFor (const std::string& productName);

    void run() override;

private:
    std::mutex configLock;
    std::string url;              // guarded by configLock; a path below the server
    std::string currentVersion;   // guarded by configLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareVersionChecker)
};
