#include <gtest/gtest.h>

// The display's own types and the framework's window system, to put an event
// into the X library's queue the way a wait for the display's answer does
// (after the test framework, whose names the X headers' macros would hit).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/WindowEventPump.h"
#include "UiTestSupport.h"

using namespace juce;
using namespace ui_testing;

namespace
{
    struct CountedPaints final : Component
    {
        void paint (Graphics& g) override
        {
            ++paints;
            g.fillAll (Colours::grey);
        }

        int paints = 0;
    };

    bool waitFor (const std::function<bool()>& done)
    {
        // Only a guard against a hang: the wait ends as soon as it is done.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            pumpMessages (10);
        }
        return true;
    }

    // The display is told that the whole window needs drawing again, and the
    // answer to a wait for the display brings that expose event along into
    // the X library's queue, past the socket: the state a closed message box
    // left the main window in. Returns how many events wait there.
    int exposeWaitingInTheQueue (Component& window)
    {
        auto* display = XWindowSystem::getInstance()->getDisplay();
        auto& x = *X11Symbols::getInstance();
        XWindowSystemUtilities::ScopedXLock lock;
        x.xClearArea (display, (::Window) window.getPeer()->getNativeHandle(), 0, 0, 0, 0, True);
        x.xSync (display, False);
        return x.xEventsQueued (display, QueuedAlready);
    }

    // Only a window the display shows gets exposes: the window manager maps
    // it a while after the program asks, later still on a busy machine.
    bool viewable (Component& window)
    {
        XWindowAttributes attributes {};
        XWindowSystemUtilities::ScopedXLock lock;
        return X11Symbols::getInstance()->xGetWindowAttributes (XWindowSystem::getInstance()->getDisplay(),
                                                                (::Window) window.getPeer()->getNativeHandle(), &attributes)
               && attributes.map_state == IsViewable;
    }

    int eventsWaitingInTheQueue()
    {
        XWindowSystemUtilities::ScopedXLock lock;
        return X11Symbols::getInstance()->xEventsQueued (XWindowSystem::getInstance()->getDisplay(), QueuedAlready);
    }
}

TEST (WindowEventPump, AnExposeAlreadyReadFromTheDisplayIsDrawn)
{
    WindowEventPump pump;
    CountedPaints window;
    window.setBounds (100, 100, 300, 200);
    window.addToDesktop (ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    ASSERT_TRUE (waitFor ([&] { return window.paints > 0 && viewable (window); })) << "the window was never shown";

    const auto paintsBefore = window.paints;
    ASSERT_GT (exposeWaitingInTheQueue (window), 0);
    EXPECT_TRUE (waitFor ([&] { return eventsWaitingInTheQueue() == 0; }))
        << "the events read from the display were never handled";
    EXPECT_TRUE (waitFor ([&] { return window.paints > paintsBefore; }))
        << "the part of the window the display asked for was never drawn again";

    window.removeFromDesktop();
}
