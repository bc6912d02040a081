#pragma once

#include <juce_events/juce_events.h>

/*  Hands the framework the window events that the X library has already read
    from the display but that nobody has looked at yet.

    The framework handles window events only when the display's socket turns
    readable. Every call that reads from the display (a wait for an answer, a
    look for one kind of event such as a finished picture upload) takes
    whatever else has arrived into the library's own queue, where the socket
    no longer shows it. Such an event waits until the next byte from the
    display comes along, which on an idle screen is never: the part of the
    window a closed message box uncovered stays showing the box, or a key
    sits unanswered.

    While one of these exists, each tick looks into that queue without
    reading the socket and, when it holds anything, sends the program a small
    message of its own through the display; its arrival makes the socket
    readable, and the framework then handles everything queued. Message
    thread only; does nothing without a display.
*/
class WindowEventPump final : private juce::Timer
{
public:
    WindowEventPump();
    ~WindowEventPump() override;

    /** How often the queue is looked into. */
    static constexpr int tickMilliseconds = 20;

private:
    void timerCallback() override;

    unsigned long wakeAtom = 0;
};
