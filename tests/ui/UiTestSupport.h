#pragma once

#include "core/Settings.h"
#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_testing
{
    /** A settings store in a temporary HOME, installed as appSettings for the
        scope. */
    class ScopedSettings
    {
    public:
        ScopedSettings()
        {
            Settings::openStore (store);
            previous = appSettings;
            appSettings = &store;
        }
        ~ScopedSettings()
        {
            appSettings = previous;
        }

        juce::PropertiesFile& values()    { return *store.getUserSettings(); }

    private:
        testing_support::TemporaryHome home;
        juce::ApplicationProperties store;
        juce::ApplicationProperties* previous = nullptr;
    };

    /** A picture filled with one colour. */
    inline juce::Image solidImage (int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    inline juce::Colour pixel (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }

    /** Lets posted messages (asynchronous clicks, repaints) run. */
    inline void pumpMessages (int milliseconds = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    using testing_support::dispatchUntil;
}
