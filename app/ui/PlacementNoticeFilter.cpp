// The X headers come with the framework's window system, which declares the
// display and its lock; they are asked for before anything includes the
// framework's user interface module without them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/PlacementNoticeFilter.h"

// The X library's hook that turns each event read from the display into its
// structure; its header's min and max macros must not reach the code below.
#include <X11/Xlibint.h>
#undef min
#undef max

using namespace juce;

namespace
{
    using WireToEvent = Bool (*) (Display*, XEvent*, xEvent*);

    // Set and read under the display's lock: the library calls the hook, and
    // the filter installs and removes it, only while holding it.
    WireToEvent libraryConversion = nullptr;
    ::Display* filteredDisplay = nullptr;

    // Where the framework has each window with a native title bar, in the
    // display's pixels, as last copied on the message thread. Other threads
    // read the display too (the video view's drawing does, behind an open
    // dialog) and must not look at the windows themselves; a notice they
    // read is measured against this copy.
    struct KnownPlace { ::Window window; Rectangle<int> place; };
    KnownPlace knownPlaces[16];
    int numKnownPlaces = 0;

    ::Display* frameworkDisplay()
    {
        auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    ComponentPeer* peerOf (::Window window)
    {
        for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = ComponentPeer::getPeer (i))
                if ((::Window) peer->getNativeHandle() == window)
                    return peer;
        return nullptr;
    }

    // Message thread, with the display's lock held.
    void copyKnownPlaces()
    {
        numKnownPlaces = 0;
        for (int i = 0; i < ComponentPeer::getNumPeers() && numKnownPlaces < (int) std::size (knownPlaces); ++i)
            if (auto* peer = ComponentPeer::getPeer (i))
                if ((peer->getStyleFlags() & ComponentPeer::windowHasTitleBar) != 0)
                    knownPlaces[numKnownPlaces++] = { (::Window) peer->getNativeHandle(),
                                                      Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds()) };
    }

    bool isKnownPlace (const XConfigureEvent& notice)
    {
        const Rectangle<int> told (notice.x, notice.y, notice.width, notice.height);
        for (int i = 0; i < numKnownPlaces; ++i)
            if (knownPlaces[i].window == notice.window)
                return knownPlaces[i].place == told;
        return false;
    }

    // The framework takes a notice for a window with a native title bar as a
    // drag of that bar and closes the modal menu that blocks the window when
    // the menu has a window of its own. The notice is looked at as the
    // library reads it, which may be a while before the framework handles
    // it: a menu that opens in between would be closed by a notice read
    // while none was open. So a notice is dropped, menu or not, when it can
    // tell the framework nothing: the window manager's, of the place and
    // size the framework has for the window, naming no window it is above
    // (the framework would raise its own windows for that). Nothing here
    // asks the display anything: the library's lock is held.
    bool saysNothingNew (const XConfigureEvent& notice)
    {
        if (! notice.send_event || notice.event != notice.window || notice.above != None)
            return false;

        if (! MessageManager::existsAndIsCurrentThread())
            return isKnownPlace (notice);

        auto* peer = peerOf (notice.window);
        if (peer == nullptr || (peer->getStyleFlags() & ComponentPeer::windowHasTitleBar) == 0)
            return false;

        const Rectangle<int> told (notice.x, notice.y, notice.width, notice.height);
        return Desktop::getInstance().getDisplays().physicalToLogical (told) == peer->getBounds();
    }

    Bool convertDroppingEmptyNotices (Display* display, XEvent* event, xEvent* wire)
    {
        if (! libraryConversion (display, event, wire))
            return False;

        if (display == filteredDisplay && event->type == ConfigureNotify
             && saysNothingNew (event->xconfigure))
            return False;   // the library leaves it out of its queue

        return True;
    }
}

PlacementNoticeFilter::PlacementNoticeFilter()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return;

    XWindowSystemUtilities::ScopedXLock lock;
    jassert (filteredDisplay == nullptr);   // one filter at a time
    if (filteredDisplay != nullptr)
        return;

    libraryConversion = XESetWireToEvent (display, ConfigureNotify, convertDroppingEmptyNotices);
    filteredDisplay = display;
    installed = true;
    copyKnownPlaces();
    startTimer (placesCopyMilliseconds);
}

void PlacementNoticeFilter::timerCallback()
{
    XWindowSystemUtilities::ScopedXLock lock;
    copyKnownPlaces();
}

PlacementNoticeFilter::~PlacementNoticeFilter()
{
    if (! installed)
        return;

    stopTimer();

    // The framework closes its display only after the application has ended,
    // when the filter is long gone.
    XWindowSystemUtilities::ScopedXLock lock;
    if (frameworkDisplay() == filteredDisplay)
        XESetWireToEvent (filteredDisplay, ConfigureNotify, libraryConversion);
    filteredDisplay = nullptr;
    numKnownPlaces = 0;
}
