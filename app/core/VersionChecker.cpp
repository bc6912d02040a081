/*
 * Runs one check on its thread: fetches the published version and shows a notice only when it is
 * later than the running version.
 */
#include "core/VersionChecker.h"

#include "core/UpdateVersion.h"

VersionChecker::VersionChecker (juce::String version, juce::String serverAddress, UpdateNotifier notifier)
    : UpdateCheckThread ("AsyncURL", std::move (serverAddress), std::move (notifier)),
      localVersion (std::move (version))
{
}

VersionChecker::~VersionChecker()
{
    // Waits here, while localVersion still exists for run() to read.
    stop();
}

void VersionChecker::run()
{
    const auto published = fetch (filePath);

    if (! published || ! UpdateVersion::isNewerApplication (localVersion, *published))
        return;

    notify (TRANS ("New version available:"),
            TRANS ("Version") + " " + published->trim() + " " + TRANS ("is now available"));
}
