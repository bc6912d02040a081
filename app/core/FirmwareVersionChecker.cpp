/*
 * Fetches a per-model version file from the update server on a worker thread and, when it names
 * newer firmware than the connected camera's, shows a notice through the base class. configure
 * stores the path and version under configLock and starts the thread. run copies both under the
 * same lock, so a later configure cannot change a check that is already running.
 */
#include "core/FirmwareVersionChecker.h"
#include "platform/FileNames.h"

#include "core/UpdateVersion.h"

FirmwareVersionChecker::FirmwareVersionChecker (juce::String serverAddress, UpdateNotifier notifier)
    : UpdateCheckThread ("AsyncURL2", std::move (serverAddress), std::move (notifier))
{
}

FirmwareVersionChecker::~FirmwareVersionChecker()
{
    // The thread is stopped here, while run still exists, because the base destructor expects it
    // to be stopped already.
    stop();
}

juce::String FirmwareVersionChecker::filePathFor (const std::string& productName)
{
    // The name comes from the device; escaped, it can only ever be one path segment.
    return "/archive/corvela/"
         + juce::URL::addEscapeChars (FileNames::displayText (productName), true, false)
         + "ver.txt";
}

void FirmwareVersionChecker::configure (std::string productName, std::string version)
{
    // With no server address nothing is stored and no thread starts.
    if (getServerAddress().isEmpty())
        return;

    {
        const std::lock_guard<std::mutex> lock (configLock);
        url = filePathFor (productName).toStdString();
        currentVersion = std::move (version);
    }

    startThread();
}

void FirmwareVersionChecker::run()
{
    std::string path, version;
    {
        const std::lock_guard<std::mutex> lock (configLock);
        path = url;
        version = currentVersion;
    }

    const auto published = fetch (juce::String (path));

    // A failed or cut-off fetch, or a published version that is not newer, ends quietly without a
    // notice.
    if (! published || ! UpdateVersion::isNewerFirmware (juce::String (version), *published))
        return;

    notify (TRANS ("New firmware version available:"),
            TRANS ("Version") + " " + published->trim() + " " + TRANS ("is now available"));
}
