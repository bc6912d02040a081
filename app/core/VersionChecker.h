#pragma once

#include "core/UpdateCheckThread.h"

/** Checks once, on its own thread ("AsyncURL"), whether the update server
    publishes a later version of the program, and if so shows a notice.

    Owned by the application object, which starts it with startThread() on the
    message thread, calls requestStop() before the windows and the settings
    store go and stop() (or destroys it) afterwards. Nothing is shown on any
    failure.
*/
class VersionChecker final : public UpdateCheckThread
{
public:
    /** Where the published version lives on the server. */
    static constexpr const char* filePath = "/archive/corvela/Corvela_Win.txt";

    /** localVersion: the running program's version ("10.0.0.41").
        serverAddress: the server's base address; "" disables the check. */
    explicit VersionChecker (juce::String localVersion,
                             juce::String serverAddress = buildServerAddress(),
                             UpdateNotifier notifier = {});
    ~VersionChecker() override;

    void run() override;

private:
    const juce::String localVersion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionChecker)
};
