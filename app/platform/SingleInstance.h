#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

/*  One running program per user and settings folder, and the hand-off of a
    later start's command line to it.

    The first start binds an abstract-namespace Unix socket named after the
    program, the user id and the key (the settings folder), so nothing is left
    on disk: a crashed instance's name goes with its process and never blocks
    the next start. A later start connects, checks that the listener runs as
    the same user, sends its text (length-prefixed, at most maxMessageBytes)
    and waits for a one-byte acknowledgement, given after the running
    instance has handled the text.

    The running instance serves on the message thread through the framework's
    Linux event loop. It accepts only peers of its own user (SO_PEERCRED) and
    reads each message with a short deadline, so a peer that stalls holds the
    message thread for at most readDeadlineMs.

    Threads: claim() on any one thread before serve(); serve(), the handler
    and the destructor on the message thread.
*/
class SingleInstance final
{
public:
    static constexpr size_t maxMessageBytes = 64 * 1024;
    static constexpr int readDeadlineMs = 1000;
    static constexpr int acknowledgementDeadlineMs = 20000;

    enum class Role
    {
        first,        // this process holds the name and should run
        handedOver,   // another instance took the text and acknowledged it
        failed        // another instance exists but the hand-off did not succeed
    };

    struct Outcome
    {
        Role role = Role::failed;
        std::string error;    // for failed: why, in words for the user
    };

    /** appName and key (any text, e.g. a folder path) make the socket's name.
        allowedUid: the only user a peer may run as; the process's own user
        unless a test says otherwise. */
    SingleInstance (std::string appName, const std::string& key, uid_t allowedUid);
    SingleInstance (std::string appName, const std::string& key);
    ~SingleInstance();

    /** Becomes the first instance, or hands message to the one running. */
    Outcome claim (const std::string& message);

    /** Starts serving later starts: each message is passed to the handler on
        the message thread, then acknowledged. Only after claim() gave first. */
    void serve (std::function<void (const std::string&)> handler);

    /** The abstract socket name (without its leading NUL). */
    const std::string& getSocketName() const   { return socketName; }

private:
    int tryBind();   // 0, or the errno of the failure
    Outcome handOver (const std::string& message, bool& notListeningYet);
    void acceptOne();

    const std::string socketName;
    const uid_t allowedUid;
    int listenFd = -1;
    bool serving = false;
    std::function<void (const std::string&)> messageHandler;

    SingleInstance (const SingleInstance&) = delete;
    SingleInstance& operator= (const SingleInstance&) = delete;
};
