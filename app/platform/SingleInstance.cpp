#include "platform/SingleInstance.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    using Clock = std::chrono::steady_clock;

    std::string hexHash (const std::string& text)
    {
        std::uint64_t hash = 14695981039346656037ull;   // FNV-1a
        for (unsigned char c : text)
            hash = (hash ^ c) * 1099511628211ull;

        static const char digits[] = "0123456789abcdef";
        std::string hex (16, '0');
        for (int i = 15; i >= 0; --i, hash >>= 4)
            hex[(size_t) i] = digits[hash & 15];
        return hex;
    }

    socklen_t abstractAddress (const std::string& name, sockaddr_un& address)
    {
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        const auto length = std::min (name.size(), sizeof (address.sun_path) - 1);
        std::memcpy (address.sun_path + 1, name.data(), length);   // sun_path[0] == 0: abstract
        return (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + length);
    }

    struct FileDescriptor
    {
        explicit FileDescriptor (int f) : fd (f) {}
        ~FileDescriptor()               { if (fd >= 0) ::close (fd); }
        int release()                   { return std::exchange (fd, -1); }
        int fd;
    };

    bool peerIsUser (int fd, uid_t uid)
    {
        ucred credentials {};
        socklen_t length = sizeof (credentials);
        return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
               && length == sizeof (credentials)
               && credentials.uid == uid;
    }

    int millisecondsLeft (Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return left > 0 ? (int) left : 0;
    }

    bool waitUntilReady (int fd, short events, Clock::time_point deadline)
    {
        for (;;)
        {
            const int left = millisecondsLeft (deadline);
            if (left == 0)
                return false;
            pollfd waitFor { fd, events, 0 };
            const int ready = ::poll (&waitFor, 1, left);
            if (ready > 0)
                return true;
            if (ready == 0 || errno != EINTR)
                return false;
        }
    }

    // Reads exactly size bytes from a non-blocking socket before the deadline.
    bool readExactly (int fd, char* data, size_t size, Clock::time_point deadline)
    {
        size_t done = 0;
        while (done < size)
        {
            const auto got = ::recv (fd, data + done, size - done, 0);
            if (got > 0)
            {
                done += (size_t) got;
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return false;

            if (! waitUntilReady (fd, POLLIN, deadline))
                return false;
        }
        return true;
    }

    bool writeAll (int fd, const char* data, size_t size, Clock::time_point deadline)
    {
        size_t done = 0;
        while (done < size)
        {
            const auto sent = ::send (fd, data + done, size - done, MSG_NOSIGNAL);
            if (sent > 0)
            {
                done += (size_t) sent;
                continue;
            }
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;

            if (! waitUntilReady (fd, POLLOUT, deadline))
                return false;
        }
        return true;
    }

    constexpr char acknowledgement = 'A';
}

SingleInstance::SingleInstance (std::string appName, const std::string& key, uid_t uid)
    : socketName (appName + "." + std::to_string (::getuid()) + "." + hexHash (key)),
      allowedUid (uid)
{
}

SingleInstance::SingleInstance (std::string appName, const std::string& key)
    : SingleInstance (std::move (appName), key, ::getuid())
{
}

SingleInstance::~SingleInstance()
{
    if (serving)
        juce::LinuxEventLoop::unregisterFdCallback (listenFd);
    if (listenFd >= 0)
        ::close (listenFd);
}

int SingleInstance::tryBind()
{
    FileDescriptor fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.fd < 0)
        return errno;

    sockaddr_un address;
    const auto length = abstractAddress (socketName, address);
    if (::bind (fd.fd, (const sockaddr*) &address, length) != 0 || ::listen (fd.fd, 16) != 0)
        return errno;

    listenFd = fd.release();
    return 0;
}

SingleInstance::Outcome SingleInstance::claim (const std::string& message)
{
    // Two starts at once: one binds; the other may find the name bound but not
    // yet listening for a moment, so a refused connection is tried again.
    const auto deadline = Clock::now() + std::chrono::seconds (5);

    for (;;)
    {
        const int bindError = tryBind();
        if (bindError == 0)
            return { Role::first, {} };

        if (bindError != EADDRINUSE)
            return { Role::first, {} };   // no way to coordinate: run on our own

        bool notListeningYet = false;
        auto outcome = handOver (message, notListeningYet);
        if (! notListeningYet || Clock::now() >= deadline)
            return outcome;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

SingleInstance::Outcome SingleInstance::handOver (const std::string& message, bool& notListeningYet)
{
    FileDescriptor fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.fd < 0)
        return { Role::failed, "Corvela is already running, but it could not be reached." };

    sockaddr_un address;
    const auto length = abstractAddress (socketName, address);
    if (::connect (fd.fd, (const sockaddr*) &address, length) != 0)
    {
        notListeningYet = (errno == ECONNREFUSED);
        return { Role::failed, "Corvela is already running, but it could not be reached." };
    }

    if (! peerIsUser (fd.fd, allowedUid))
        return { Role::failed, "Another user's program holds Corvela's start-up channel; this start was refused." };

    if (message.size() > maxMessageBytes)
        return { Role::failed, "The command line is too long to pass to the running Corvela." };

    const auto deadline = Clock::now() + std::chrono::milliseconds (acknowledgementDeadlineMs);
    const auto size = (std::uint32_t) message.size();
    const char header[4] { (char) (size & 0xff), (char) ((size >> 8) & 0xff),
                           (char) ((size >> 16) & 0xff), (char) ((size >> 24) & 0xff) };
    char answer = 0;

    if (! writeAll (fd.fd, header, sizeof (header), deadline)
        || ! writeAll (fd.fd, message.data(), message.size(), deadline)
        || ! readExactly (fd.fd, &answer, 1, deadline)
        || answer != acknowledgement)
        return { Role::failed, "Corvela is already running, but it did not answer." };

    return { Role::handedOver, {} };
}

void SingleInstance::serve (std::function<void (const std::string&)> handler)
{
    jassert (listenFd >= 0 && ! serving);
    if (listenFd < 0 || serving)
        return;

    messageHandler = std::move (handler);
    serving = true;
    juce::LinuxEventLoop::registerFdCallback (listenFd, [this] (int) { acceptOne(); });
}

void SingleInstance::acceptOne()
{
    FileDescriptor fd (::accept4 (listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd.fd < 0 || ! peerIsUser (fd.fd, allowedUid))
        return;

    const auto deadline = Clock::now() + std::chrono::milliseconds (readDeadlineMs);
    unsigned char header[4] {};
    if (! readExactly (fd.fd, (char*) header, sizeof (header), deadline))
        return;

    const auto size = (size_t) header[0] | ((size_t) header[1] << 8) | ((size_t) header[2] << 16) | ((size_t) header[3] << 24);
    if (size > maxMessageBytes)
        return;

    std::string message (size, '\0');
    if (! readExactly (fd.fd, message.data(), size, deadline))
        return;

    if (messageHandler)
        messageHandler (message);

    writeAll (fd.fd, &acknowledgement, 1, Clock::now() + std::chrono::milliseconds (readDeadlineMs));
}
