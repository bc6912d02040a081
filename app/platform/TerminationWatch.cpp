/*
 * Turns SIGTERM into a call on a thread of its own. The handler writes a byte to a non-blocking
 * signal pipe, and the watcher polls that pipe together with a stop pipe that only the destructor
 * writes. The constructor publishes the write end, installs the handler, then starts the watcher;
 * the destructor reverses that order before closing the pipes.
 */
#include "platform/TerminationWatch.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
    // The handler's only state: the pipe's write end of the current watch.
    std::atomic<int> signalWriteEnd { -1 };

    extern "C" void onTerminationSignal (int)
    {
        // The write below may change errno, so it is restored for the code the signal interrupted.
        const int savedErrno = errno;
        const int fd = signalWriteEnd.load();
        if (fd >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write (fd, &byte, 1);   // a full pipe already holds a request
        }
        errno = savedErrno;
    }

    void closeBoth (int (&fds)[2])
    {
        for (int& fd : fds)
            if (fd >= 0)
            {
                ::close (fd);
                fd = -1;
            }
    }
}

TerminationWatch::TerminationWatch (std::function<void()> callback)
    : onTerminate (std::move (callback))
{
    // Non-blocking: the handler never blocks on a full pipe, and the drain loop in watch() ends
    // once the pipe is empty.
    if (::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2 (stopPipe, O_CLOEXEC) != 0)
    {
        closeBoth (signalPipe);
        closeBoth (stopPipe);
        return;
    }

    signalWriteEnd.store (signalPipe[1]);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction (SIGTERM, &action, &previous) != 0)
    {
        // Unpublished before closing, so a late signal never writes to a closed or reused
        // descriptor.
        signalWriteEnd.store (-1);
        closeBoth (signalPipe);
        closeBoth (stopPipe);
        return;
    }

    watching = true;
    watcher = std::thread ([this] { watch(); });
}

TerminationWatch::~TerminationWatch()
{
    if (! watching)
        return;

    ::sigaction (SIGTERM, &previous, nullptr);
    signalWriteEnd.store (-1);

    const char byte = 1;
    while (::write (stopPipe[1], &byte, 1) < 0 && errno == EINTR) {}
    watcher.join();

    closeBoth (signalPipe);
    closeBoth (stopPipe);
}

void TerminationWatch::watch()
{
    for (;;)
    {
        pollfd fds[2] { { stopPipe[0], POLLIN, 0 }, { signalPipe[0], POLLIN, 0 } };
        if (::poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }

        // The stop pipe wins: once the destructor has written, pending signal bytes are not acted
        // on.
        if (fds[0].revents != 0)
            return;

        char bytes[64];
        bool received = false;
        // Drains every queued byte, so several signals received before this read lead to one call.
        while (::read (signalPipe[0], bytes, sizeof (bytes)) > 0)
            received = true;

        if (received && onTerminate != nullptr)
            onTerminate();
    }
}
