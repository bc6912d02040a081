#include <gtest/gtest.h>

// The display's own types and the framework's window system, to send a window
// the notices a window manager sends (after the test framework, whose names
// the X headers' macros would hit).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/CVLookAndFeel.h"
#include "ui/PlacementNoticeFilter.h"
#include "ui/WindowEventPump.h"
#include "UiTestSupport.h"

#include <thread>

using namespace juce;
using namespace ui_testing;

namespace
{
    ::Display* display()    { return XWindowSystem::getInstance()->getDisplay(); }

    // A dialog as the framework sees the program's: a window with a native
    // title bar and a combo box, whose list (the program's look-and-feel gives
    // it a window of its own in a window without the menu bar) the framework
    // closes on a drag of that bar. The window manager leaves it alone, so
    // that the only notices of its place are the test's own.
    struct Dialog final : Component
    {
        Dialog()
        {
            setLookAndFeel (&getProgramLookAndFeel());
            box.addItemList ({ "Off", "Full Scale", "Broadcast", "Half Scale", "Mute" }, 1);
            box.setSelectedId (1);
            box.setBounds (10, 10, 170, 20);
            addAndMakeVisible (box);
            setBounds (300, 300, 320, 120);
            addToDesktop (ComponentPeer::windowHasTitleBar | ComponentPeer::windowIsTemporary);
            setVisible (true);
        }

        ~Dialog() override
        {
            PopupMenu::dismissAllActiveMenus();
            pumpMessages();
            removeFromDesktop();
            setLookAndFeel (nullptr);
        }

        void paint (Graphics& g) override           { g.fillAll (Colours::grey); }
        void userTriedToCloseWindow() override      { ++closeRequests; }

        ::Window handle()                           { return (::Window) getPeer()->getNativeHandle(); }

        // The window manager's notice of where the window is, in the
        // display's pixels.
        void tellPlace (Rectangle<int> place)
        {
            XEvent notice {};
            notice.xconfigure.type = ConfigureNotify;
            notice.xconfigure.event = handle();
            notice.xconfigure.window = handle();
            notice.xconfigure.x = place.getX();
            notice.xconfigure.y = place.getY();
            notice.xconfigure.width = place.getWidth();
            notice.xconfigure.height = place.getHeight();
            send (notice, StructureNotifyMask);
        }

        // A request to close the window: the framework handles it after
        // everything sent before it.
        void askToClose()
        {
            auto& x = *X11Symbols::getInstance();
            XEvent request {};
            request.xclient.type = ClientMessage;
            request.xclient.window = handle();
            request.xclient.message_type = x.xInternAtom (display(), "WM_PROTOCOLS", False);
            request.xclient.format = 32;
            request.xclient.data.l[0] = (long) x.xInternAtom (display(), "WM_DELETE_WINDOW", False);
            send (request, NoEventMask);
        }

        void send (XEvent& event, long mask)
        {
            XWindowSystemUtilities::ScopedXLock lock;
            X11Symbols::getInstance()->xSendEvent (display(), handle(), False, mask, &event);
            X11Symbols::getInstance()->xFlush (display());
        }

        ComboBox box;
        int closeRequests = 0;
    };

    // Everything the display has sent so far has been handled: a notice
    // still on its way would otherwise reach the list opened after it.
    bool displayHandled()
    {
        XWindowSystemUtilities::ScopedXLock lock;
        auto& x = *X11Symbols::getInstance();
        x.xSync (display(), False);
        return x.xEventsQueued (display(), QueuedAlready) == 0;
    }

    // The framework closes an open menu at once when no window of the program
    // has the keyboard focus, and when a mouse button goes down outside it:
    // the dialog takes the focus and the pointer moves away from it.
    bool readyForTheList (Dialog& dialog)
    {
        {
            XWindowSystemUtilities::ScopedXLock lock;
            auto& x = *X11Symbols::getInstance();
            x.xWarpPointer (display(), None, x.xRootWindow (display(), x.xDefaultScreen (display())), 0, 0, 0, 0, 5, 5);
        }
        return dispatchUntil ([&]
        {
            if (! dialog.getPeer()->isFocused())
                dialog.toFront (true);
            return dialog.getPeer()->isFocused() && Process::isForegroundProcess() && displayHandled();
        });
    }
}

// The window manager tells a window its place on every click that raises it,
// also when nothing moved; on a busy machine the program reads that notice
// while the click opens a combo box's list and handles it once the list is
// open. The notice may be read by another thread that draws on the display
// (the video view behind a dialog). A notice of the place the window has
// keeps the list open, whoever reads it; a real move or resize still closes
// it.
TEST (PlacementNoticeFilter, AListStaysOpenWhenTheWindowIsToldItIsWhereItWas)
{
    struct Case { const char* what; int dx, dy, dw, dh; bool readElsewhere, staysOpen; };
    const Case cases[] = {
        { "the same place and size",                        0, 0, 0, 0,  false, true },
        { "moved by its title bar",                         40, 0, 0, 0, false, false },
        { "resized",                                        0, 0, 0, 30, false, false },
        { "the same place, read by another thread",         0, 0, 0, 0,  true,  true },
        { "moved by its title bar, read by another thread", 40, 0, 0, 0, true,  false },
    };

    WindowEventPump pump;   // as the program: events read by a call of the test's own are handled

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Dialog dialog;
        PlacementNoticeFilter filter;   // on the display the dialog opened, as the program's after its window
        ASSERT_TRUE (readyForTheList (dialog)) << "the dialog never got the keyboard focus";

        const auto place = Desktop::getInstance().getDisplays().logicalToPhysical (dialog.getPeer()->getBounds());
        const auto told = place.translated (c.dx, c.dy).withSize (place.getWidth() + c.dw, place.getHeight() + c.dh);
        const auto tellAndRead = [&]
        {
            // Sent and read into the library's queue, not yet handled.
            dialog.tellPlace (told);
            XWindowSystemUtilities::ScopedXLock lock;
            X11Symbols::getInstance()->xSync (display(), False);
        };
        if (c.readElsewhere)
            std::thread (tellAndRead).join();   // the message thread waits meanwhile, as when busy
        else
            tellAndRead();

        dialog.box.showPopup();
        Component::SafePointer<Component> list (Component::getCurrentlyModalComponent());
        ASSERT_NE (list, nullptr);
        ASSERT_TRUE (list->isOnDesktop());

        dialog.askToClose();
        ASSERT_TRUE (dispatchUntil ([&] { return dialog.closeRequests > 0; })) << "the dialog's events were never handled";

        EXPECT_EQ (list != nullptr && list->isCurrentlyModal(), c.staysOpen);
    }
}
