#pragma once

#include <csignal>
#include <functional>
#include <thread>

/*  Turns SIGTERM (a logout, a shutdown, `kill`) into a request to quit, so
    that the program ends as if the user had closed it: settings written, a
    save cancelled and cleaned up, ffmpeg ended. The signal handler only
    writes a byte to a pipe; a thread of this object's own reads it and calls
    onTerminate there, which is expected to post the quit to the message
    thread.

    Contract: one object per process at a time. It is made and destroyed on
    one thread (the message thread); onTerminate runs on its watcher thread,
    once per signal received. The destructor puts the previous handler back
    and joins the watcher.
*/
class TerminationWatch final
{
public:
    explicit TerminationWatch (std::function<void()> onTerminate);
    ~TerminationWatch();

    /** False when the pipe or the handler could not be set up: SIGTERM then
        keeps its previous meaning. */
    bool isWatching() const   { return watching; }

private:
    void watch();

    std::function<void()> onTerminate;
    int signalPipe[2] = { -1, -1 };   // written by the handler
    int stopPipe[2] = { -1, -1 };     // written by the destructor
    bool watching = false;
    struct sigaction previous {};
    std::thread watcher;

    TerminationWatch (const TerminationWatch&) = delete;
    TerminationWatch& operator= (const TerminationWatch&) = delete;
};
