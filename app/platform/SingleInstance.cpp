#include "platform/SingleInstance.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr size_t headerBytes = 4;
    constexpr char acknowledgement = 'A';

    // Slots for connections still delivering their message; past this the
    // oldest, which has had the longest, gives way.
    constexpr size_t maxPendingConnections = 64;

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

    bool socketAddress (const std::string& path, sockaddr_un& address, socklen_t& length)
    {
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        if (path.empty() || path.size() >= sizeof (address.sun_path))
            return false;
        std::memcpy (address.sun_path, path.data(), path.size());
        length = (socklen_t) (offsetof (sockaddr_un, sun_path) + path.size() + 1);
        return true;
    }

    struct FileDescriptor
    {
        explicit FileDescriptor (int f = -1) : fd (f) {}
        FileDescriptor (FileDescriptor&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
        FileDescriptor& operator= (FileDescriptor&& other) noexcept
        {
            if (this != &other)
            {
                reset();
                fd = std::exchange (other.fd, -1);
            }
            return *this;
        }
        ~FileDescriptor()               { reset(); }
        void reset()                    { if (fd >= 0) ::close (fd); fd = -1; }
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

    bool writeToFile (int fd, const std::string& text)
    {
        size_t done = 0;
        while (done < text.size())
        {
            const auto written = ::write (fd, text.data() + done, text.size() - done);
            if (written > 0)
                done += (size_t) written;
            else if (written == 0 || errno != EINTR)
                return false;
        }
        return true;
    }

    size_t decodeSize (const std::string& header)
    {
        const auto byte = [&header] (size_t i) { return (size_t) (unsigned char) header[i]; };
        return byte (0) | (byte (1) << 8) | (byte (2) << 16) | (byte (3) << 24);
    }

    std::string encodeSize (size_t size)
    {
        return { (char) (size & 0xff), (char) ((size >> 8) & 0xff),
                 (char) ((size >> 16) & 0xff), (char) ((size >> 24) & 0xff) };
    }

    // False once the peer has closed its end: a start that gave up waiting
    // has reported its failure, and its text is not applied behind its back.
    bool peerStillWaits (int fd)
    {
        pollfd state { fd, POLLIN, 0 };
        return ::poll (&state, 1, 0) >= 0 && (state.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    }

    const std::string unreachable = "Corvela is already running, but it could not be reached.";
}

//==============================================================================
/*  The worker that serves the listening socket. It alone touches the pending
    connections; the owner only signals the wake-up descriptor and joins it.
    Complete messages leave it for the message thread together with their
    connection, which the message thread answers and closes.
*/
class SingleInstance::Server
{
public:
    Server (int listeningFd, uid_t peerUid, int messageDeadlineMs, std::weak_ptr<Handler> messageHandler)
        : listenFd (listeningFd),
          allowedUid (peerUid),
          messageDeadline (std::chrono::milliseconds (messageDeadlineMs)),
          handler (std::move (messageHandler)),
          wakeFd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        // Without a way to wake it the worker could never be stopped, so it
        // is not started: later starts then report that nobody answered.
        if (wakeFd.fd >= 0)
            worker = std::thread ([this] { run(); });
    }

    ~Server()
    {
        if (! worker.joinable())
            return;
        const std::uint64_t one = 1;
        while (::write (wakeFd.fd, &one, sizeof (one)) < 0 && errno == EINTR) {}
        worker.join();
    }

private:
    struct Connection
    {
        FileDescriptor fd;
        Clock::time_point deadline;
        std::string received;   // the header, then the message
    };

    void run()
    {
        std::vector<pollfd> waitFor;
        for (;;)
        {
            waitFor.clear();
            waitFor.push_back ({ wakeFd.fd, POLLIN, 0 });
            waitFor.push_back ({ listenFd, POLLIN, 0 });
            for (auto& connection : connections)
                waitFor.push_back ({ connection.fd.fd, POLLIN, 0 });

            const int ready = ::poll (waitFor.data(), (nfds_t) waitFor.size(), timeoutToNextDeadline());
            if (ready < 0 && errno != EINTR)
                return;
            if (waitFor[0].revents != 0)
                return;

            const auto now = Clock::now();
            size_t kept = 0;
            for (size_t i = 0; i < connections.size(); ++i)
            {
                auto& connection = connections[i];
                const bool done = waitFor[i + 2].revents != 0 && readFrom (connection);
                if (done || connection.deadline <= now)
                    continue;
                if (kept != i)
                    connections[kept] = std::move (connection);
                ++kept;
            }
            connections.resize (kept);   // the rest are closed: delivered, broken or out of time

            if (waitFor[1].revents != 0)
                acceptWaiting();
        }
    }

    int timeoutToNextDeadline() const
    {
        if (connections.empty())
            return -1;

        auto next = connections.front().deadline;
        for (auto& connection : connections)
            next = std::min (next, connection.deadline);
        return millisecondsLeft (next) + 1;
    }

    void acceptWaiting()
    {
        for (;;)
        {
            FileDescriptor fd (::accept4 (listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (fd.fd < 0)
            {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }

            if (! peerIsUser (fd.fd, allowedUid))
                continue;

            if (connections.size() >= maxPendingConnections)
                connections.erase (connections.begin());
            connections.push_back ({ std::move (fd), Clock::now() + messageDeadline, {} });
        }
    }

    // Reads what the connection has sent; true when it is done with, having
    // delivered its message or broken the rules.
    bool readFrom (Connection& connection)
    {
        for (;;)
        {
            size_t wanted = headerBytes;
            if (connection.received.size() >= headerBytes)
            {
                const auto size = decodeSize (connection.received);
                if (size > maxMessageBytes)
                    return true;
                wanted += size;
                if (connection.received.size() == wanted)
                {
                    deliver (connection);
                    return true;
                }
            }

            char buffer[4096];
            const auto got = ::recv (connection.fd.fd, buffer, std::min (sizeof (buffer), wanted - connection.received.size()), 0);
            if (got > 0)
                connection.received.append (buffer, (size_t) got);
            else if (got < 0 && errno == EINTR)
                continue;
            else
                return ! (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        }
    }

    void deliver (Connection& connection)
    {
        auto answerTo = std::make_shared<FileDescriptor> (std::move (connection.fd));
        juce::MessageManager::callAsync ([weakHandler = handler, answerTo,
                                          message = connection.received.substr (headerBytes)]
        {
            // An instance going away drops the message unanswered: the later
            // start reports that nobody answered.
            auto messageHandler = weakHandler.lock();
            if (messageHandler != nullptr && peerStillWaits (answerTo->fd))
            {
                (*messageHandler) (message);
                ::send (answerTo->fd, &acknowledgement, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            }
        });
    }

    const int listenFd;
    const uid_t allowedUid;
    const Clock::duration messageDeadline;
    const std::weak_ptr<Handler> handler;
    FileDescriptor wakeFd;
    std::vector<Connection> connections;
    std::thread worker;
};

//==============================================================================
SingleInstance::SingleInstance (std::string name, const std::string& key, uid_t uid, Deadlines d)
    : appName (std::move (name)),
      socketName (appName + "." + hexHash (key) + ".socket"),
      lockName (appName + "." + hexHash (key) + ".lock"),
      channelRecordName (appName + "." + hexHash (key) + ".channel"),
      allowedUid (uid),
      deadlines (d)
{
}

SingleInstance::SingleInstance (std::string name, const std::string& key)
    : SingleInstance (std::move (name), key, ::getuid(), defaultDeadlines)
{
}

SingleInstance::~SingleInstance()
{
    server = nullptr;
    messageHandler = nullptr;

    // Cleared while the lock is still held, so they are never a successor's files.
    if (listenFd >= 0)
    {
        ::unlinkat (lockFolder.getDescriptor(), channelRecordName.c_str(), 0);
        ::unlinkat (folder.getDescriptor(), socketName.c_str(), 0);
        ::close (listenFd);
    }
    if (lockFd >= 0)
        ::close (lockFd);
}

std::string SingleInstance::getSocketPath() const
{
    return folder.getPath().empty() ? std::string() : folder.getPath() + "/" + socketName;
}

SingleInstance::Outcome SingleInstance::claim (const std::string& message)
{
    // Not the runtime folder: a start from a terminal after su, over ssh or
    // from a launcher outside the desktop session has none, or another one,
    // and would take a lock of its own beside a running instance.
    lockFolder = PrivateFolder::forUserState (appName);
    if (lockFolder.getStatus() == PrivateFolder::Status::unsafe)
        return { Role::failed, lockFolder.getProblem() };
    if (lockFolder.getStatus() != PrivateFolder::Status::ready)
        return { Role::first, {} };   // no way to coordinate: run on our own

    lockFd = ::openat (lockFolder.getDescriptor(), lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return { Role::first, {} };

    // The lock goes with the process that holds it, however that ends.
    if (::flock (lockFd, LOCK_EX | LOCK_NB) == 0)
        return becomeFirst();

    const bool heldByAnother = (errno == EWOULDBLOCK);
    ::close (lockFd);
    lockFd = -1;
    if (! heldByAnother)
        return { Role::first, {} };

    return handOver (message);
}

SingleInstance::Outcome SingleInstance::becomeFirst()
{
    // A record left by an instance that ended without clearing it names a
    // channel nobody serves.
    ::unlinkat (lockFolder.getDescriptor(), channelRecordName.c_str(), 0);

    folder = PrivateFolder::forApplication (appName);
    if (folder.getStatus() != PrivateFolder::Status::ready)
        return { Role::first, {} };

    // A socket file here was left by an instance that ended without clearing it.
    ::unlinkat (folder.getDescriptor(), socketName.c_str(), 0);

    FileDescriptor fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_un address;
    socklen_t length = 0;
    if (fd.fd >= 0
        && socketAddress (folder.pathThroughDescriptor (socketName), address, length)
        && ::bind (fd.fd, (const sockaddr*) &address, length) == 0
        && ::listen (fd.fd, 16) == 0)
    {
        listenFd = fd.release();
        recordChannel();
    }

    // Without a socket or its record the lock is still held: a later start then
    // reports that this instance cannot be reached rather than running beside it.
    return { Role::first, {} };
}

void SingleInstance::recordChannel() const
{
    // Written whole under another name, so a later start never reads half a path.
    const auto written = channelRecordName + ".new";
    FileDescriptor fd (::openat (lockFolder.getDescriptor(), written.c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd < 0 || ! writeToFile (fd.fd, folder.getPath()))
        return;
    fd.reset();
    ::renameat (lockFolder.getDescriptor(), written.c_str(), lockFolder.getDescriptor(), channelRecordName.c_str());
}

PrivateFolder SingleInstance::recordedChannel() const
{
    FileDescriptor fd (::openat (lockFolder.getDescriptor(), channelRecordName.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (fd.fd < 0 || ::fstat (fd.fd, &status) != 0 || ! S_ISREG (status.st_mode) || status.st_uid != ::getuid())
        return {};

    std::string path (PATH_MAX, '\0');
    const auto got = ::read (fd.fd, path.data(), path.size());
    if (got <= 0 || (size_t) got >= path.size() || path[0] != '/')
        return {};
    path.resize ((size_t) got);

    // The folder is checked as any channel folder is: the user's own, closed to others.
    return PrivateFolder::open (path, ::getuid(), false);
}

int SingleInstance::connectWithin (int deadlineMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (deadlineMs);
    for (;;)
    {
        // Read again each time: the instance that holds the lock may not have
        // recorded its channel yet, or may be replacing a killed one's record.
        folder = recordedChannel();

        int error = ENOENT;
        sockaddr_un address;
        socklen_t length = 0;
        if (folder.getStatus() == PrivateFolder::Status::ready
            && socketAddress (folder.pathThroughDescriptor (socketName), address, length))
        {
            FileDescriptor fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (fd.fd < 0)
                return -1;

            if (::connect (fd.fd, (const sockaddr*) &address, length) == 0)
                return fd.release();
            error = errno;
        }

        // A full backlog (EAGAIN), or an instance that holds the lock but is
        // not listening yet (ENOENT, ECONNREFUSED): try again until the deadline.
        if (error != EAGAIN && error != ENOENT && error != ECONNREFUSED && error != EINTR)
            return -1;
        if (Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

SingleInstance::Outcome SingleInstance::handOver (const std::string& message)
{
    FileDescriptor fd (connectWithin (deadlines.connectMs));
    if (fd.fd < 0)
        return { Role::failed, unreachable };

    if (! peerIsUser (fd.fd, allowedUid))
        return { Role::failed, "Another user's program holds Corvela's start-up channel; this start was refused." };

    if (message.size() > maxMessageBytes)
        return { Role::failed, "The command line is too long to pass to the running Corvela." };

    const auto deadline = Clock::now() + std::chrono::milliseconds (deadlines.answerMs);
    const auto header = encodeSize (message.size());
    char answer = 0;

    if (! writeAll (fd.fd, header.data(), header.size(), deadline)
        || ! writeAll (fd.fd, message.data(), message.size(), deadline)
        || ! readExactly (fd.fd, &answer, 1, deadline)
        || answer != acknowledgement)
        return { Role::failed, "Corvela is already running, but it did not answer." };

    return { Role::handedOver, {} };
}

void SingleInstance::serve (std::function<void (const std::string&)> handler)
{
    jassert (listenFd >= 0 && server == nullptr);
    if (listenFd < 0 || server != nullptr)
        return;

    messageHandler = std::make_shared<Handler> (std::move (handler));
    server = std::make_unique<Server> (listenFd, allowedUid, deadlines.messageMs, messageHandler);
}
