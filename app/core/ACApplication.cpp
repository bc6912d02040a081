#include "core/ACApplication.h"

#include "core/Settings.h"

namespace
{
    class StartWindow final : public juce::DocumentWindow
    {
    public:
        StartWindow()
            : DocumentWindow ("Corvela", juce::Colour (0xff1e1f22), DocumentWindow::allButtons)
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
}

void ACApplication::initialise (const juce::String&)
{
    settings.reset (appSettings);
    Settings::openStore (*settings);
    mainWindow = std::make_unique<StartWindow>();
}

void ACApplication::shutdown()
{
    mainWindow = nullptr;
    settings = nullptr;   // writes any pending change
    appSettings = nullptr;
}
