/*
 * Runs the program's start and end: initialise opens the settings store, settles language and
 * translations, starts the update checks and makes the library's thumbnail folder, then either
 * exits at once for an unwanted launcher start or shows the start window and applies the command
 * line. The camera folder is kept in the global cameraConnectionPath, written by handleCommandLine
 * and by the monitor's connect and disconnect callbacks, which only arrive after initialise
 * registers this object last. A later start goes through anotherInstanceStarted, which rescans the
 * bus and may rerun a firmware check. A quit first closes any modal component and retries on a
 * timer, and shutdown asks the checks to stop before anything else goes.
 */
#include "core/ACApplication.h"

#include "core/InstallPaths.h"
#include "core/Settings.h"

#include <cstdlib>

juce::File cameraConnectionPath;

namespace
{
    // A resizable window with the native title bar, centred at 1280 by 720 and visible as soon as
    // it is built; its close button goes through systemRequestedQuit, so closing follows the same
    // modal-cancelling path as every other quit.
    class StartWindow final : public juce::DocumentWindow
    {
    public:
        explicit StartWindow (const juce::String& name)
            : DocumentWindow (name, juce::Colour (0xff1e1f22), DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            setResizable (true, true);
            centreWithSize (1280, 720);
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }
    };

    // Both switches are found as substrings anywhere in the command line, not as whole arguments.
    const juce::String connectedSwitch ("-connected:");
    const juce::String disconnectedSwitch ("-disconnected:");
}

// Owns itself: created with new, it deletes itself on its first tick, 200 ms later.
class ACApplication::AsyncQuitRetrier final : public juce::Timer
{
public:
    AsyncQuitRetrier()   { startTimer (200); }

    void timerCallback() override
    {
        stopTimer();
        // Deleted before the call, so a retry that creates another retrier never has two alive,
        // and nothing of this object is touched afterwards.
        delete this;
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
};

juce::String ACApplication::settleLanguage (juce::PropertiesFile& userSettings)
{
    // The sentinel default tells a missing key apart from any stored value; the result is written
    // back so later starts read the same choice.
    auto language = userSettings.getValue (SettingsKeys::language, "<nonexist>");
    if (language == "<nonexist>")
        language = juce::String (getInstallLanguage());
    userSettings.setValue (SettingsKeys::language, language);
    return language;
}

void ACApplication::applyTranslations (const juce::String& language)
{
    // Only "ja" has a translation file; when that file is missing the current mappings are left as
    // they are.
    if (language == "ja")
    {
        const juce::File translations { juce::String (getTranslationFilePath()) };
        if (translations.existsAsFile())
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (translations, false));
        return;
    }
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

bool ACApplication::isEarlyExitStart (const juce::String& commandLine, bool autoLaunch)
{
    // Example: "-connected:\"F:\\Cam\"" with autoLaunch on gives false, with it off gives true;
    // any "-disconnected:" gives true whatever autoLaunch is.
    return (! autoLaunch && commandLine.contains (connectedSwitch))
           || commandLine.contains (disconnectedSwitch);
}

void ACApplication::initialise (const juce::String& commandLine)
{
    settings.reset (appSettings);
    const auto openedSettings = Settings::openStore (*settings);
    auto& userSettings = *settings->getUserSettings();

    const auto language = settleLanguage (userSettings);
    applyTranslations (language);

    // A missing key counts as on, for this and the other boolean settings read here.
    if (userSettings.getBoolValue (SettingsKeys::notifyNewApp, true))
    {
        versionChecker = std::make_unique<VersionChecker> (getApplicationVersion());
        versionChecker->startThread();
    }

    // Relies on the monitor's constructor scan having already seen the camera.
    if (userSettings.getBoolValue (SettingsKeys::notifyNewFirmware, true) && cameraMonitor.isConnected())
    {
        startupFirmwareChecker = std::make_unique<FirmwareVersionChecker>();
        startFirmwareCheck (*startupFirmwareChecker);
    }

    if (! userSettings.containsKey (SettingsKeys::libraryPath))
        userSettings.setValue (SettingsKeys::libraryPath, Settings::defaultLibraryPath());
    juce::File (Settings::getLibraryPath()).getChildFile ("Thumbnails").createDirectory();

    // Comes after every setting above is settled; std::_Exit runs no destructors or atexit
    // handlers, so the store must be saved by hand first.
    if (isEarlyExitStart (commandLine, userSettings.getBoolValue (SettingsKeys::autoLaunch, true)))
    {
        // A launcher start that is not wanted: nothing is shown. The settings
        // chosen above are kept rather than lost with the process.
        stopUpdateChecks();
        settings->saveIfNeeded();
        std::_Exit (1);
    }

    // Shown without blocking, so the window below still comes up.
    if (openedSettings.message.isNotEmpty())
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                                                     openedSettings.message);

    mainWindow = std::make_unique<StartWindow> (getApplicationName());
    handleCommandLine (commandLine);
    // Registered last, so only a later scan's callback can replace the folder the command line
    // set.
    cameraMonitor.addListener (this);
}

void ACApplication::handleCommandLine (const juce::String& commandLine)
{
    // The folder must be quoted right after the switch. Example: "x -connected:\"F:\\Cam\"" gives
    // connectedAt 2 and open 13 (the switch is 11 characters); the character there is a quote,
    // close is the next quote and the text between is the folder. Without that quote close is -1:
    // nothing is set and the machine key is not consulted.
    const int connectedAt = commandLine.indexOf (connectedSwitch);
    if (connectedAt >= 0)
    {
        const int open = connectedAt + connectedSwitch.length();
        const int close = commandLine[open] == '"' ? commandLine.indexOfChar (open + 1, '"') : -1;
        if (close > open)
            setCameraConnectionPath (juce::File (commandLine.substring (open + 1, close)));
        return;
    }

    if (commandLine.contains (disconnectedSwitch))
    {
        setCameraConnectionPath (juce::File());
        return;
    }

    // A plain start takes the machine key's folder only when it is absolute; an empty or relative
    // value clears the folder.
    const juce::String registryFolder (getRegistryConnPath());
    setCameraConnectionPath (juce::File::isAbsolutePath (registryFolder) ? juce::File (registryFolder) : juce::File());
}

void ACApplication::setCameraConnectionPath (const juce::File& folder)
{
    cameraConnectionPath = folder;
}

void ACApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    // The rescan comes first so isConnected reflects the bus now; a callback it fires is then
    // overridden by the new command line.
    cameraMonitor.scan();
    handleCommandLine (commandLine);

    if (settings != nullptr
        && settings->getUserSettings()->getBoolValue (SettingsKeys::notifyNewFirmware, true)
        && cameraMonitor.isConnected())
    {
        // One checker is kept for every later start and reconfigured each time.
        if (laterFirmwareChecker == nullptr)
            laterFirmwareChecker = std::make_unique<FirmwareVersionChecker>();
        startFirmwareCheck (*laterFirmwareChecker);
    }
}

void ACApplication::startFirmwareCheck (FirmwareVersionChecker& checker)
{
    checker.configure (cameraMonitor.getProductName(), cameraMonitor.getVersionString());
}

void ACApplication::cameraConnected()
{
    // The device path is used only when absolute; otherwise the folder is cleared.
    setCameraConnectionPath (juce::File::isAbsolutePath (cameraMonitor.getDevicePath())
                                 ? juce::File (cameraMonitor.getDevicePath()) : juce::File());
}

void ACApplication::cameraDisconnected()
{
    setCameraConnectionPath (juce::File());
}

void ACApplication::systemRequestedQuit()
{
    // A nonzero count of cancelled components means they are still closing, so the quit is tried
    // again later instead of now.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        new AsyncQuitRetrier();
        return;
    }
    quit();
}

void ACApplication::stopUpdateChecks()
{
    // The casts give all three checkers their common base so one initializer list can hold them;
    // checks never started are null and skipped, and requestStop only asks, without waiting.
    for (UpdateCheckThread* checker : { (UpdateCheckThread*) versionChecker.get(),
                                        (UpdateCheckThread*) startupFirmwareChecker.get(),
                                        (UpdateCheckThread*) laterFirmwareChecker.get() })
        if (checker != nullptr)
            checker->requestStop();
}

void ACApplication::shutdown()
{
    // The checks are told first and waited for last, so a check still
    // connecting never holds up the windows and the settings going.
    stopUpdateChecks();
    cameraMonitor.removeListener (this);
    mainWindow = nullptr;
    settings = nullptr;   // writes any pending change
    appSettings = nullptr;

    versionChecker = nullptr;
    startupFirmwareChecker = nullptr;
    laterFirmwareChecker = nullptr;
}
