#pragma once

#include <juce_events/juce_events.h>

/*  Keeps an open menu open when the window manager tells a window of the
    program that it is where it was.

    The framework closes a menu that has a window of its own (a combo box's
    list in a dialog) whenever a window with a native title bar under it is
    told its place, taking every such notice for a drag of the title bar.
    The window manager sends one for each click that raises a window, also
    when nothing moved; on a busy machine it arrives after the click has
    opened the list, which then closed at once and the click was lost.

    While a filter exists, such a notice is dropped as the X library reads it
    when it tells the framework nothing new: the window manager sent it, for
    a window with a native title bar, with the very place and size the
    framework already has for the window. The framework would have done
    nothing with it but close an open menu, also one that opened after the
    library read the notice and before the framework handled it. A real move
    or resize is handed on and still closes the menu.

    Created and destroyed on the message thread, one at a time. The X library
    calls the filter on whichever thread reads the display: the video view's
    drawing reads it too, and under load it is often that thread that reads
    the notice of a click on a dialog in front of it. On the message thread
    the filter looks at the windows themselves; elsewhere it measures the
    notice against their places as copied on the message thread every few
    milliseconds. Does nothing without a display.
*/
class PlacementNoticeFilter final : private juce::Timer
{
public:
    PlacementNoticeFilter();
    ~PlacementNoticeFilter() override;

    /** How often the windows' places are copied for other threads. */
    static constexpr int placesCopyMilliseconds = 10;

private:
    void timerCallback() override;

    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (PlacementNoticeFilter)
};
