#pragma once

#include "platform/PrivateFolder.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

/*  One running program per user and settings folder, and the hand-off of a
    later start's command line to it.

    The lock is a file in the user's own state folder (~/.cache/<app>, mode
    0700), named after the program and the key (the settings file), so that
    every start for that key meets the same lock whatever its session set up.
    The channel is a Unix socket file in a folder only the user may enter
    (PrivateFolder: the runtime folder where the session has one), and the
    lock's holder records that folder beside the lock: a later start without
    the same runtime folder still finds it. The first start takes the lock,
    which the system lets go of when the process ends however it ends, so a
    socket file or record left by a killed instance is replaced by the next
    start. A later start connects, checks that the listener runs as the same
    user, sends its text
    (length-prefixed, at most maxMessageBytes) and waits for a one-byte
    acknowledgement, given after the running instance has handled the text.
    Every step of that has a deadline: a running instance that is stopped or
    swamped makes the later start fail, never wait for ever.

    The running instance serves on a worker thread of its own: it accepts
    only peers of its own user (SO_PEERCRED), gives each connection
    messageDeadlineMs to deliver its whole message, and posts only complete
    messages of the right size to the message thread, where the handler runs
    and the acknowledgement is sent. A connection that stalls holds nothing
    but its own slot.

    Threads: claim() on any one thread before serve(); serve(), the handler
    and the destructor on the message thread. The destructor stops and joins
    the worker.
*/
class SingleInstance final
{
public:
    static constexpr size_t maxMessageBytes = 64 * 1024;

    struct Deadlines
    {
        int connectMs;         // a later start reaching a listening instance
        int answerMs;          // sending the text and hearing it was handled
        int messageMs;         // the instance receiving one whole message
    };

    static constexpr Deadlines defaultDeadlines { 5000, 20000, 1000 };

    enum class Role
    {
        first,        // this process holds the channel (or none can be had) and should run
        handedOver,   // another instance took the text and acknowledged it
        failed        // another instance exists, or the channel is unsafe, and the hand-off did not succeed
    };

    struct Outcome
    {
        Role role = Role::failed;
        std::string error;    // for failed: why, in one line for the user
    };

    /** appName and key (any text, e.g. a folder path) name the channel.
        allowedUid: the only user a peer may run as; the process's own user
        unless a test says otherwise. */
    SingleInstance (std::string appName, const std::string& key, uid_t allowedUid, Deadlines);
    SingleInstance (std::string appName, const std::string& key);
    ~SingleInstance();

    /** Becomes the first instance, or hands message to the one running. */
    Outcome claim (const std::string& message);

    /** Starts serving later starts: each message is passed to the handler on
        the message thread, then acknowledged. Only after claim() gave first. */
    void serve (std::function<void (const std::string&)> handler);

    /** The socket's file (its folder's own path); empty before claim() and
        when no channel was found. */
    std::string getSocketPath() const;

private:
    class Server;
    using Handler = std::function<void (const std::string&)>;

    Outcome becomeFirst();
    Outcome handOver (const std::string& message);
    int connectWithin (int deadlineMs);
    void recordChannel() const;
    PrivateFolder recordedChannel() const;

    const std::string appName, socketName, lockName, channelRecordName;
    const uid_t allowedUid;
    const Deadlines deadlines;

    PrivateFolder lockFolder, folder;   // folder: the channel's
    int lockFd = -1;
    int listenFd = -1;
    std::shared_ptr<Handler> messageHandler;
    std::unique_ptr<Server> server;

    SingleInstance (const SingleInstance&) = delete;
    SingleInstance& operator= (const SingleInstance&) = delete;
};
