#pragma once

#include "core/CameraDeviceListener.h"
#include "core/CameraDeviceMonitor.h"
#include "core/FirmwareVersionChecker.h"
#include "core/VersionChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The folder of the connected camera's storage as the camera launcher (or the
    machine key's "ConnPath") reported it; empty when none is known. Message
    thread only. */
extern juce::File cameraConnectionPath;

/*  The application object: owns the camera monitor, the update checks, the
    main window and, from initialise() to shutdown(), the settings store.
    Everything here runs on the message thread.
*/
class ACApplication final : public juce::JUCEApplication,
                            public CameraDeviceListener
{
public:
    ACApplication() = default;

    const juce::String getApplicationName() override       { return "Corvela"; }
    const juce::String getApplicationVersion() override    { return CORVELA_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override             { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    void cameraConnected() override;
    void cameraDisconnected() override;

    /** Applies a camera launcher's "-connected:" / "-disconnected:" switch, or
        the machine key's "ConnPath" on a plain start. */
    void handleCommandLine (const juce::String& commandLine);

    /** True when a start with this command line ends at once (exit code 1):
        a "-disconnected:" start, or a "-connected:" start while autoLaunch is off. */
    static bool isEarlyExitStart (const juce::String& commandLine, bool autoLaunch);

    /** The language the settings or the machine key choose; stores it. */
    static juce::String settleLanguage (juce::PropertiesFile& userSettings);

    /** Installs the Japanese translation for "ja", no translation otherwise. */
    static void applyTranslations (const juce::String& language);

private:
    class AsyncQuitRetrier;

    void setCameraConnectionPath (const juce::File& folder);
    void startFirmwareCheck (FirmwareVersionChecker& checker);
    void stopUpdateChecks();

    CameraDeviceMonitor cameraMonitor;
    std::unique_ptr<juce::DocumentWindow> mainWindow;
    std::unique_ptr<juce::ApplicationProperties> settings;

    // One check of the program's version at start-up, one firmware check at
    // start-up and one for a later start that reports a camera.
    std::unique_ptr<VersionChecker> versionChecker;
    std::unique_ptr<FirmwareVersionChecker> startupFirmwareChecker, laterFirmwareChecker;
};
