#pragma once

#include <atomic>
#include <functional>

/*  The process-wide turn for picture-size changes: every player's resize runs
    alone (the editor's and the thumbnail worker's too), and a request waiting
    for its turn gives up as soon as a newer one overtakes it, so a burst of
    window resizes collapses into the last.
    Any thread; a holder releases the turn when it goes.
*/
class ResizeTurn final
{
public:
    /** Waits for the turn, looking every 20 ms; gives up (isHeld false) once
        overtaken() says a newer request arrived. */
    explicit ResizeTurn (const std::function<bool()>& overtaken);
    ~ResizeTurn();

    bool isHeld() const   { return held; }

    /** Requests waiting for the turn now. */
    static int getWaitingCount();

private:
    bool held = false;
};
