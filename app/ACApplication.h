#pragma once

#include "core/CameraDeviceListener.h"
#include "core/CameraDeviceMonitor.h"
#include "core/FirmwareVersionChecker.h"
#include "core/VersionChecker.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>
#include <optional>
#include <string>

class MainWindow;
class PlacementNoticeFilter;
class UiStateReport;
class WindowEventPump;

/*  The application object: owns the camera monitor, the single-instance
    channel, the update checks, the main window and, from initialise() to
    shutdown(), the settings store. Everything here runs on the message thread.
*/
class ACApplication final : public juce::JUCEApplication,
                            public CameraDeviceListener
{
public:
    ACApplication();
    ~ACApplication() override;

    const juce::String getApplicationName() override       { return "Corvela"; }
    const juce::String getApplicationVersion() override    { return CORVELA_VERSION_STRING; }

    /** The program runs once per user and settings folder, but through its
        own channel (SingleInstance): the framework's Linux mechanism is a lock
        file shared by every user of the machine that passes no command line
        on, so it is kept out of the way here. */
    bool moreThanOneInstanceAllowed() override             { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    void cameraConnected() override;
    void cameraDisconnected() override;

    /** Applies a camera launcher's "-connected:" / "-disconnected:" switch, or
        the machine key's "ConnPath" on a plain start. */
    void handleCommandLine (const juce::String& commandLine);

    /** The command line as the bytes the program was started with; main sets
        it before the framework starts, and it then stands in for the text the
        framework hands over, which shows each byte that is not UTF-8 as U+FFFD. */
    static void setGivenCommandLine (std::string commandLineBytes);

    /** The language the settings or the machine key choose; stores it. */
    static juce::String settleLanguage (juce::PropertiesFile& userSettings);

    /** Installs the Japanese translation for "ja", no translation otherwise. */
    static void applyTranslations (const juce::String& language);

private:
    /** Claims the single-instance channel before anything else starts; a later
        start hands its command line over and ends here. */
    bool initialiseApp() override;

    class AsyncQuitRetrier;

    /** The given command line when main set one, else the framework's text. */
    static juce::String launchCommandLine (const juce::String& fromFramework);

    void setCameraConnectionPath (const juce::File& folder);
    /** The start's warnings, once the program answers a later start: they
        wait for the user, and a later start meanwhile must not. */
    void showStartUpWarnings();
    void startFirmwareCheck (FirmwareVersionChecker& checker);
    void stopUpdateChecks();
    void removeWhatEarlierSavesLeft();

    CameraDeviceMonitor cameraMonitor;
    std::unique_ptr<WindowEventPump> windowEventPump;   // window events already read are handled
    std::unique_ptr<PlacementNoticeFilter> placementNoticeFilter;   // a raise does not close an open list
    std::unique_ptr<UiStateReport> uiStateReport;   // for scripts that drive the program, when asked
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<juce::ApplicationProperties> settings;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<TerminationWatch> terminationWatch;   // SIGTERM quits as the close button does

    juce::String settingsWarning;   // what opening the settings found, told once the program is up
    bool quitAwaitsWork = false;    // a quit was accepted and waits for a save or an import to end
    bool askingAboutSave = false;   // the question whether to cancel a save for a quit is up

    // One check of the program's version at start-up, one firmware check at
    // start-up and one for a later start that reports a camera.
    std::unique_ptr<VersionChecker> versionChecker;
    std::unique_ptr<FirmwareVersionChecker> startupFirmwareChecker, laterFirmwareChecker;

    std::thread trashSweep;   // the start-up clean-up of the Trash, joined in shutdown

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ACApplication)
};
