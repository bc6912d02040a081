// The X headers come with the framework's window system, which declares the
// display and its lock; they are asked for before anything includes the
// framework's user interface module without them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/WindowEventPump.h"

using namespace juce;

namespace
{
    ::Display* openDisplay()
    {
        auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    // Any of the program's windows receives the wake; the framework ignores a
    // client message of a type it does not know.
    ::Window anyWindowOfOurs()
    {
        for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = ComponentPeer::getPeer (i))
                if (auto handle = (::Window) peer->getNativeHandle())
                    return handle;
        return 0;
    }
}

WindowEventPump::WindowEventPump()
{
    startTimer (tickMilliseconds);
}

WindowEventPump::~WindowEventPump()
{
    stopTimer();
}

void WindowEventPump::timerCallback()
{
    auto* display = openDisplay();
    if (display == nullptr)
        return;

    auto& x = *X11Symbols::getInstance();
    XWindowSystemUtilities::ScopedXLock lock;

    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;

    const auto target = anyWindowOfOurs();
    if (target == 0)
        return;

    if (wakeAtom == 0)
        wakeAtom = x.xInternAtom (display, "_CORVELA_WAKE", False);

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = target;
    wake.xclient.message_type = (Atom) wakeAtom;
    wake.xclient.format = 32;
    x.xSendEvent (display, target, False, NoEventMask, &wake);
    x.xFlush (display);
}
