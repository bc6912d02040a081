#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The application object: owns the settings store and the main window from
    start-up to shutdown. Message thread.
*/
class ACApplication final : public juce::JUCEApplication
{
public:
    ACApplication() = default;

    const juce::String getApplicationName() override       { return "Corvela"; }
    const juce::String getApplicationVersion() override    { return CORVELA_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override             { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override                    { quit(); }

private:
    std::unique_ptr<juce::ApplicationProperties> settings;
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};
