#include "ACApplication.h"

#include "core/CameraConnectionPath.h"
#include "core/CommandLine.h"
#include "core/InstallPaths.h"
#include "core/Settings.h"
#include "core/UninterruptibleWork.h"
#include "platform/StagingFolder.h"
#include "platform/Trash.h"
#include "platform/FileNames.h"
#include "ui/MainContentComponent.h"
#include "ui/MainWindow.h"
#include "ui/PlacementNoticeFilter.h"
#include "ui/UiStateReport.h"
#include "ui/WindowEventPump.h"
#include "ui/dialogs/FileExporter.h"

#include <cstdlib>
#include <utility>
#include <iostream>

class ACApplication::AsyncQuitRetrier final : public juce::Timer
{
public:
    AsyncQuitRetrier()   { startTimer (200); }

    void timerCallback() override
    {
        stopTimer();
        delete this;
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
};

namespace
{
    std::optional<std::string>& givenCommandLine()
    {
        static std::optional<std::string> commandLine;
        return commandLine;
    }
}

ACApplication::ACApplication() = default;

ACApplication::~ACApplication()
{
    settings = nullptr;
    mainWindow = nullptr;
    if (trashSweep.joinable())
        trashSweep.join();
}

void ACApplication::setGivenCommandLine (std::string commandLineBytes)
{
    givenCommandLine() = std::move (commandLineBytes);
}

juce::String ACApplication::launchCommandLine (const juce::String& fromFramework)
{
    return givenCommandLine().has_value() ? FileNames::textFromBytes (*givenCommandLine()) : fromFramework;
}

juce::String ACApplication::settleLanguage (juce::PropertiesFile& userSettings)
{
    auto language = userSettings.getValue (SettingsKeys::language, "<nonexist>");
    if (language == "<nonexist>")
        language = juce::String (getInstallLanguage());
    userSettings.setValue (SettingsKeys::language, language);
    return language;
}

void ACApplication::applyTranslations (const juce::String& language)
{
    if (language == "ja")
    {
        const juce::File translations { juce::String (getTranslationFilePath()) };
        if (translations.existsAsFile())
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (translations, false));
        return;
    }
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

bool ACApplication::initialiseApp()
{
    // One instance per user and settings file: the channel is keyed by the
    // settings file, which is where a user's library is chosen.
    singleInstance = std::make_unique<SingleInstance> (getApplicationName().toStdString(),
                                                       Settings::storageOptions().getDefaultFile().getFullPathName().toStdString());
    const auto outcome = singleInstance->claim (launchCommandLine (getCommandLineParameters()).toStdString());

    if (outcome.role == SingleInstance::Role::handedOver)
    {
        setApplicationReturnValue (0);
        return false;
    }
    if (outcome.role == SingleInstance::Role::failed)
    {
        std::cerr << outcome.error << std::endl;
        setApplicationReturnValue (2);
        return false;
    }

    if (! JUCEApplicationBase::initialiseApp())
        return false;

    singleInstance->serve ([this] (const std::string& commandLine)
                           {
                               anotherInstanceStarted (juce::String::fromUTF8 (commandLine.data(), (int) commandLine.size()));
                           });
    // Posted: they come after the message loop has started, with the
    // window up and a later start answered even while one waits for the user.
    juce::MessageManager::callAsync ([]
    {
        if (auto* app = dynamic_cast<ACApplication*> (juce::JUCEApplicationBase::getInstance()))
            app->showStartUpWarnings();
    });
    return true;
}

void ACApplication::showStartUpWarnings()
{
    if (settingsWarning.isNotEmpty())
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                                                     std::exchange (settingsWarning, {}));
    if (mainWindow != nullptr)
        if (auto* content = mainWindow->getMainContent())
            content->showStartUpWarnings();
}

void ACApplication::initialise (const juce::String& frameworkCommandLine)
{
    const auto commandLine = launchCommandLine (frameworkCommandLine);
    windowEventPump = std::make_unique<WindowEventPump>();
    settings.reset (appSettings);
    const auto openedSettings = Settings::openStore (*settings);
    auto& userSettings = *settings->getUserSettings();

    const auto language = settleLanguage (userSettings);
    applyTranslations (language);

    if (userSettings.getBoolValue (SettingsKeys::notifyNewApp, true))
    {
        versionChecker = std::make_unique<VersionChecker> (getApplicationVersion());
        versionChecker->startThread();
    }

    if (userSettings.getBoolValue (SettingsKeys::notifyNewFirmware, true) && cameraMonitor.isConnected())
    {
        startupFirmwareChecker = std::make_unique<FirmwareVersionChecker>();
        startFirmwareCheck (*startupFirmwareChecker);
    }

    removeWhatEarlierSavesLeft();

    if (! userSettings.containsKey (SettingsKeys::libraryPath))
        userSettings.setValue (SettingsKeys::libraryPath, Settings::defaultLibraryPath());
    juce::File (Settings::getLibraryPath()).getChildFile ("Thumbnails").createDirectory();

    if (CommandLine::isEarlyExitStart (commandLine, userSettings.getBoolValue (SettingsKeys::autoLaunch, true)))
    {
        // A launcher start that is not wanted: nothing is shown. The settings
        // chosen above are kept rather than lost with the process.
        stopUpdateChecks();
        settings->saveIfNeeded();
        std::_Exit (1);
    }

    settingsWarning = openedSettings.message;

    terminationWatch = std::make_unique<TerminationWatch> ([]
    {
        juce::MessageManager::callAsync ([]
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    });

    // Moves to the Trash a kill cut off are finished or undone off the
    // message thread: listing a large Trash takes a while.
    trashSweep = std::thread ([] { Trash::finishInterruptedMoves(); });

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    placementNoticeFilter = std::make_unique<PlacementNoticeFilter>();
    uiStateReport = UiStateReport::fromEnvironment();
    handleCommandLine (commandLine);
    cameraMonitor.addListener (this);
}

void ACApplication::handleCommandLine (const juce::String& commandLine)
{
    const auto request = CommandLine::parseCameraRequest (commandLine);

    switch (request.kind)
    {
        case CommandLine::CameraRequest::Kind::ignore:
            return;

        case CommandLine::CameraRequest::Kind::setFolder:
            setCameraConnectionPath (request.folder.isEmpty() ? juce::File() : juce::File (request.folder));
            return;

        case CommandLine::CameraRequest::Kind::useRegistry:
        {
            const auto folder = CommandLine::absoluteFolderOrNone (juce::String (getRegistryConnPath()));
            const juce::File path = folder.isEmpty() ? juce::File() : juce::File (folder);
            if (mainWindow != nullptr)
                mainWindow->setCameraConnectionPath (path);
            else
                cameraConnectionPath = path;
            return;
        }
    }
}

void ACApplication::setCameraConnectionPath (const juce::File& folder)
{
    cameraConnectionPath = folder;
    if (mainWindow != nullptr)
        if (auto* content = mainWindow->getMainContent())
            content->cameraPathChanged();
}

void ACApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    cameraMonitor.scan();
    handleCommandLine (commandLine);

    if (settings != nullptr
        && settings->getUserSettings()->getBoolValue (SettingsKeys::notifyNewFirmware, true)
        && cameraMonitor.isConnected())
    {
        if (laterFirmwareChecker == nullptr)
            laterFirmwareChecker = std::make_unique<FirmwareVersionChecker>();
        startFirmwareCheck (*laterFirmwareChecker);
    }

    // A warning that waits for the user stays in front of the window it blocks.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->toFront (true);
    else if (mainWindow != nullptr)
        mainWindow->toFront (true);
}

void ACApplication::startFirmwareCheck (FirmwareVersionChecker& checker)
{
    checker.configure (cameraMonitor.getProductName(), cameraMonitor.getVersionString());
}

void ACApplication::cameraConnected()
{
    // The camera's storage folder is not known over USB: the folder is cleared.
    const auto folder = CommandLine::absoluteFolderOrNone (juce::String (cameraMonitor.getDevicePath()));
    setCameraConnectionPath (folder.isEmpty() ? juce::File() : juce::File (folder));
}

void ACApplication::cameraDisconnected()
{
    setCameraConnectionPath (juce::File());
}

void ACApplication::systemRequestedQuit()
{
    // A save or an import writing behind its progress window is never cut
    // off: cancelling that window would end its worker mid-write. A save is
    // first offered to be cancelled, which ends its ffmpeg and removes what it
    // staged; the quit then waits for that cleanup.
    if (ScopedUninterruptibleWork::isRunning())
    {
        if (! quitAwaitsWork)
        {
            if (askingAboutSave)
                return;
            askingAboutSave = true;
            const bool quitting = FileExporter::askToCancelForQuit();
            askingAboutSave = false;
            if (! quitting)
                return;
            quitAwaitsWork = true;
        }
        new AsyncQuitRetrier();
        return;
    }

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        new AsyncQuitRetrier();
        return;
    }
    quit();
}

void ACApplication::removeWhatEarlierSavesLeft()
{
    // A save cut off by a kill or a crash leaves its staging folder beside
    // its destination, which may be anywhere: every save records where it
    // stages, in the settings folder, so that this start (the only one of
    // this user's) finds and removes it.
    const auto records = Settings::storageOptions().getDefaultFile().getSiblingFile ("Staging");
    records.getParentDirectory().createDirectory();
    StagingFolder::removeLeftovers (records.getFullPathName().toStdString());
    StagingFolder::setRecordFolder (records.getFullPathName().toStdString());
}

void ACApplication::stopUpdateChecks()
{
    for (UpdateCheckThread* checker : { (UpdateCheckThread*) versionChecker.get(),
                                        (UpdateCheckThread*) startupFirmwareChecker.get(),
                                        (UpdateCheckThread*) laterFirmwareChecker.get() })
        if (checker != nullptr)
            checker->requestStop();
}

void ACApplication::shutdown()
{
    // The checks are told first (no notice can start after that) and waited
    // for last, so a check still connecting never holds up the window and the
    // settings going.
    stopUpdateChecks();
    terminationWatch = nullptr;
    cameraMonitor.removeListener (this);
    singleInstance = nullptr;
    uiStateReport = nullptr;
    mainWindow = nullptr;
    placementNoticeFilter = nullptr;
    windowEventPump = nullptr;

    // A start that handed its command line over never took the store.
    if (settings == nullptr)
        settings.reset (appSettings);

    settings = nullptr;   // writes any pending change
    appSettings = nullptr;

    versionChecker = nullptr;
    startupFirmwareChecker = nullptr;
    laterFirmwareChecker = nullptr;

    if (trashSweep.joinable())
        trashSweep.join();
}
