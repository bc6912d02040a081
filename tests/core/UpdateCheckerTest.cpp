/*
 * Drives VersionChecker and FirmwareVersionChecker against a scripted HTTP server on the loopback
 * interface. The server thread accepts connections, records each request line under a mutex and
 * answers according to its mode. The tests can thus see which path was asked for and how the
 * checker reacts to good answers, error statuses, cut or endless bodies, silence and slow
 * trickles. Notices go through an UpdateNotifier that NoticeRecorder collects. The checker calls
 * it under the message manager lock, so waitForCheck pumps the message loop until the checker's
 * thread ends.
 */
#include "core/FirmwareVersionChecker.h"
#include "core/SupportedCameras.h"
#include "core/VersionChecker.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
    /*  A small HTTP server on 127.0.0.1 for one test. Its thread accepts any
        number of connections and answers each the same way; the test owns it
        and the destructor wakes, stops and joins it.
    */
    class LoopbackServer final
    {
    public:
        // A mode is fixed per server, and respond applies it to every connection.
        enum class Mode
        {
            answer,          // status line, headers and the body, then close
            stall,           // read the request, never answer
            cutOff,          // announce a longer body, send part of it, pause and close
            floodThenStall,  // send much more than a version text, then hold on
            trickle          // send the body one byte every 100 ms
        };

        // The address starts zeroed, so binding to port 0 lets the system pick a free port, which
        // getsockname reads back. The wake pipe lets the destructor break the thread's blocking
        // polls. Any failing step throws before the thread starts.
        explicit LoopbackServer (Mode m, int status = 200, std::string text = {})
            : mode (m), statusCode (status), body (std::move (text))
        {
            listenSocket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            socklen_t length = sizeof (address);

            if (listenSocket < 0
                 || ::bind (listenSocket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
                 || ::listen (listenSocket, 8) != 0
                 || ::getsockname (listenSocket, reinterpret_cast<sockaddr*> (&address), &length) != 0
                 || ::pipe (wakePipe) != 0)
                throw std::runtime_error ("cannot start the loopback server");

            port = ntohs (address.sin_port);
            thread = std::thread ([this] { serve(); });
        }

        // One byte on the pipe makes every waitReadable and pause return false, so serve leaves
        // its loop. Held connections are closed only after join, because the server thread alone
        // fills that list.
        ~LoopbackServer()
        {
            const char stop = 1;
            [[maybe_unused]] auto written = ::write (wakePipe[1], &stop, 1);
            thread.join();

            for (int fd : heldConnections)
                ::close (fd);

            ::close (listenSocket);
            ::close (wakePipe[0]);
            ::close (wakePipe[1]);
        }

        juce::String address() const   { return "http://127.0.0.1:" + juce::String (port); }

        // Returns a copy taken under the lock, since the server thread may append at the same
        // time.
        std::vector<std::string> requestLines()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return requests;
        }

        // Looks every 10 ms for a first request line. For example, 1000 ms allows at most 100
        // looks before false.
        bool waitForRequest (int timeoutMs)
        {
            for (int waited = 0; waited < timeoutMs; waited += 10)
            {
                if (! requestLines().empty())
                    return true;

                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
            return false;
        }

        /** A port on which nobody listens. */
        static int refusedPort()
        {
            // The socket is bound to get a free port, then closed without listening. A connect to
            // that port is then refused unless something else takes it in between.
            const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            socklen_t length = sizeof (address);
            ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
            ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
            ::close (fd);
            return ntohs (address.sin_port);
        }

    private:
        // Waits on fd and the wake pipe with no time limit. It is true only when poll succeeds
        // with no wake byte, so a stop ends every wait even when fd is also readable.
        bool waitReadable (int fd)
        {
            pollfd fds[] { { fd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
            return ::poll (fds, 2, -1) > 0 && (fds[1].revents & POLLIN) == 0;
        }

        /** Pauses like sleep, but false at once when the server is to stop. */
        bool pause (int milliseconds)
        {
            // Zero means the time ran out with no wake byte. A stop makes poll return early with a
            // positive count.
            pollfd wake { wakePipe[0], POLLIN, 0 };
            return ::poll (&wake, 1, milliseconds) == 0;
        }

        // Serves one connection at a time. It reads until the blank line that ends the headers, or
        // until the peer closes or a stop arrives, then records the request line and answers.
        void serve()
        {
            while (waitReadable (listenSocket))
            {
                const int connection = ::accept4 (listenSocket, nullptr, nullptr, SOCK_CLOEXEC);

                // A failed accept just waits for the next connection.
                if (connection < 0)
                    continue;

                std::string request;
                char buffer[1024];

                while (request.find ("\r\n\r\n") == std::string::npos && waitReadable (connection))
                {
                    const auto got = ::recv (connection, buffer, sizeof (buffer), 0);

                    if (got <= 0)
                        break;

                    request.append (buffer, (size_t) got);
                }

                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    // Keeps the text up to the first CRLF, e.g. "GET /x HTTP/1.1". With no CRLF,
                    // the whole text is kept, since find gives npos.
                    requests.push_back (request.substr (0, request.find ("\r\n")));
                }

                respond (connection);
            }
        }

        // MSG_NOSIGNAL turns a send to a closed peer into an error result instead of SIGPIPE. The
        // result is ignored because the client may already have given up.
        void send (int fd, const std::string& text)
        {
            [[maybe_unused]] auto sent = ::send (fd, text.data(), text.size(), MSG_NOSIGNAL);
        }

        void respond (int connection)
        {
            // Content-Length comes from the caller, so a mode can announce more bytes than it
            // sends.
            const auto header = [] (int status, size_t length)
            {
                return "HTTP/1.1 " + std::to_string (status) + " Test\r\nContent-Type: text/plain\r\n"
                       "Content-Length: " + std::to_string (length) + "\r\nConnection: close\r\n\r\n";
            };

            switch (mode)
            {
                case Mode::answer:
                    send (connection, header (statusCode, body.size()) + body);
                    ::close (connection);
                    return;

                case Mode::cutOff:
                    // The pause lets the client take the first part before the cut.
                    send (connection, header (statusCode, body.size() + 100) + body);
                    std::this_thread::sleep_for (std::chrono::milliseconds (300));
                    ::close (connection);
                    return;

                // Headers go first, then one body byte per 100 ms pause. A stop ends the loop
                // early.
                case Mode::trickle:
                    send (connection, header (statusCode, body.size()));

                    for (size_t i = 0; i < body.size() && pause (100); ++i)
                        send (connection, body.substr (i, 1));

                    ::close (connection);
                    return;

                // Announces a 1 MiB body but sends 16384 digits and keeps the connection open, so
                // only the client's own limit or time-out ends the read.
                case Mode::floodThenStall:
                    send (connection, header (statusCode, 1 << 20) + std::string (16384, '9'));
                    break;

                // Nothing is sent, and the connection is held like the flood case.
                case Mode::stall:
                    break;
            }

            // Held connections stay open until the destructor, so the client sees neither more
            // data nor a close.
            heldConnections.push_back (connection);
        }

        const Mode mode;
        const int statusCode;
        const std::string body;
        int listenSocket = -1, port = 0;
        int wakePipe[2] { -1, -1 };
        std::vector<int> heldConnections;   // server thread only, then the destructor
        std::mutex mutex;
        std::vector<std::string> requests;  // guarded by mutex
        std::thread thread;
    };

    struct Notice
    {
        juce::String title, message;
    };

    /** Collects the notices a checker would show; called on the checker's thread. */
    class NoticeRecorder final
    {
    public:
        // The callback captures this, so the recorder must outlive any checker using it. It also
        // checks that each call arrives with the message manager locked by the calling thread.
        UpdateNotifier notifier()
        {
            return [this] (const juce::String& title, const juce::String& message)
            {
                EXPECT_TRUE (juce::MessageManager::existsAndIsLockedByCurrentThread());
                const std::lock_guard<std::mutex> lock (mutex);
                notices.push_back ({ title, message });
            };
        }

        // Returns a copy under the lock, as the checker's thread may still add notices.
        std::vector<Notice> get()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return notices;
        }

    private:
        std::mutex mutex;
        std::vector<Notice> notices;
    };

    const juce::String runningVersion = "10.0.0.41";

    /** Runs the message loop (the checker shows notices under its lock) until
        the check has ended; false only when it never does (the deadline is a
        guard against a hang, not a measure of speed). */
    bool waitForCheck (juce::Thread& checker)
    {
        const bool ended = testing_support::dispatchUntil ([&] { return ! checker.isThreadRunning(); });
        EXPECT_TRUE (ended) << "the check did not end";
        return ended;
    }
}

// Each row uses a fresh server and checker. A notice appears only for a strictly newer version,
// with a trailing CRLF ignored. An equal or older version, or a body that is not a version, shows
// nothing.
TEST (UpdateChecker, ANewerApplicationVersionShowsOneNotice)
{
    struct Row { const char* body; const char* shownVersion; };

    const Row rows[] {
        { "10.0.0.42",      "10.0.0.42" },
        { "10.0.1.2\r\n",   "10.0.1.2" },
        { "11",             "11" },
        { "10.0.0.41",      nullptr },
        { "9.9.9.99",       nullptr },
        { "10.0.0.41\r\n",  nullptr },
        { "<html>Not here</html>", nullptr },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.body);
        LoopbackServer server (LoopbackServer::Mode::answer, 200, row.body);
        NoticeRecorder recorder;
        VersionChecker checker (runningVersion, server.address(), recorder.notifier());

        checker.startThread();
        waitForCheck (checker);

        // The fixed path of the version file must be requested exactly once per check.
        EXPECT_EQ (server.requestLines(), std::vector<std::string> { "GET /archive/corvela/Corvela_Win.txt HTTP/1.1" });
        const auto notices = recorder.get();

        if (row.shownVersion == nullptr)
        {
            EXPECT_TRUE (notices.empty());
            continue;
        }

        // The title and message are built around the version read from the body.
        ASSERT_EQ (notices.size(), 1u);
        EXPECT_EQ (notices[0].title, "New version available:");
        EXPECT_EQ (notices[0].message, "Version " + juce::String (row.shownVersion) + " is now available");
    }
}

// Each body would name the newer version 99.0, so an empty recorder proves the failure was
// noticed. The 404 row shows that the status is checked, not just the body.
TEST (UpdateChecker, FailedDownloadsShowNothingAndEndInBoundedTime)
{
    struct Row
    {
        const char* name;
        LoopbackServer::Mode mode;
        int status;
    };

    // A stalled server never answers: only the check's own time-out ends it.
    const Row rows[] {
        { "404 with a version body", LoopbackServer::Mode::answer, 404 },
        { "500", LoopbackServer::Mode::answer, 500 },
        { "body cut off", LoopbackServer::Mode::cutOff, 200 },
        { "endless body", LoopbackServer::Mode::floodThenStall, 200 },
        { "stalled server", LoopbackServer::Mode::stall, 200 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        LoopbackServer server (row.mode, row.status, "99.0");
        NoticeRecorder recorder;
        VersionChecker checker (runningVersion, server.address(), recorder.notifier());

        checker.startThread();
        ASSERT_TRUE (waitForCheck (checker));
        EXPECT_TRUE (recorder.get().empty());
        // One request line proves the check reached the server before failing.
        EXPECT_EQ (server.requestLines().size(), 1u);
    }
}

// The connect fails at once; the thread must still end and show nothing.
TEST (UpdateChecker, ARefusedConnectionShowsNothing)
{
    NoticeRecorder recorder;
    VersionChecker checker (runningVersion, "http://127.0.0.1:" + juce::String (LoopbackServer::refusedPort()),
                            recorder.notifier());

    checker.startThread();
    ASSERT_TRUE (waitForCheck (checker));
    EXPECT_TRUE (recorder.get().empty());
}

// An empty address ends the application check with nothing shown. The firmware checker's configure
// leaves its thread not running.
TEST (UpdateChecker, NoServerAddressMeansNoCheck)
{
    NoticeRecorder recorder;
    VersionChecker app (runningVersion, "", recorder.notifier());
    app.startThread();
    ASSERT_TRUE (waitForCheck (app));

    FirmwareVersionChecker firmware ("", recorder.notifier());
    firmware.configure (supportedCameraModels.front(), "0100");
    EXPECT_FALSE (firmware.isThreadRunning());
    EXPECT_TRUE (recorder.get().empty());
}

// Here stop is called on the message thread while a check is in progress, and it must still end
// the thread. The 200 ms sleep gives the answered check time to read the body and reach the
// notice.
TEST (UpdateChecker, StoppingOnTheMessageThreadEndsTheCheckPromptly)
{
    struct Row { const char* name; LoopbackServer::Mode mode; };

    // An answered check is about to show its notice and waits for the message
    // thread's lock, which the owner holds; a stalled one is still connecting.
    const Row rows[] {
        { "about to show its notice", LoopbackServer::Mode::answer },
        { "waiting for the answer", LoopbackServer::Mode::stall },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        LoopbackServer server (row.mode, 200, "99.0");
        NoticeRecorder recorder;
        VersionChecker checker (runningVersion, server.address(), recorder.notifier());

        checker.startThread();
        ASSERT_TRUE (server.waitForRequest ((int) testing_support::hangGuard.count()));
        std::this_thread::sleep_for (std::chrono::milliseconds (200));

        checker.stop();   // waits for the thread: a stop that cannot end it hangs here
        EXPECT_FALSE (checker.isThreadRunning());
        // A stopped check shows nothing, even when its answer named a newer version.
        EXPECT_TRUE (recorder.get().empty());
    }
}

TEST (UpdateChecker, AnAnswerSlowerThanTheOverallTimeoutShowsNothing)
{
    // 20 bytes at 100 ms each: two seconds for a body that would show a notice.
    const std::string slowBody = "99.0" + std::string (16, ' ');

    struct Row { int overallTimeoutMs; bool shown; };
    // The default limit must exceed the roughly two-second trickle for the first row to show its
    // notice. At 300 ms, only about three bytes arrive.
    const Row rows[] { { UpdateCheckThread::defaultOverallTimeoutMs, true }, { 300, false } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.overallTimeoutMs);
        LoopbackServer server (LoopbackServer::Mode::trickle, 200, slowBody);
        NoticeRecorder recorder;
        VersionChecker checker (runningVersion, server.address(), recorder.notifier());
        // The time-out is set before startThread so this run uses it.
        checker.setOverallTimeout (row.overallTimeoutMs);

        checker.startThread();
        ASSERT_TRUE (waitForCheck (checker));

        // The whole body would show a notice: none shown means the time-out cut it off.
        EXPECT_EQ (recorder.get().size(), row.shown ? 1u : 0u);
    }
}

// The firmware file path is the model name followed by "ver.txt". The rows imply a device version
// 0110 reads as 1.10: 1.20 is newer, while 0120 on the second run matches and adds no notice.
TEST (UpdateChecker, ANewerFirmwareShowsOneNoticeForTheCamerasModel)
{
    const auto& model = supportedCameraModels.back();
    LoopbackServer server (LoopbackServer::Mode::answer, 200, "1.20\r\n");
    NoticeRecorder recorder;
    FirmwareVersionChecker checker (server.address(), recorder.notifier());

    // configure starts the check itself, so no startThread call is needed.
    checker.configure (model, "0110");
    waitForCheck (checker);

    EXPECT_EQ (server.requestLines(), std::vector<std::string> { "GET /archive/corvela/" + model + "ver.txt HTTP/1.1" });
    const auto notices = recorder.get();
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].title, "New firmware version available:");
    EXPECT_EQ (notices[0].message, "Version 1.20 is now available");

    // The same checker runs again for a later configuration.
    checker.configure (model, "0120");
    waitForCheck (checker);
    // A second request comes in, yet there is still only one notice, because 1.20 is not newer
    // than 0120.
    EXPECT_EQ (server.requestLines().size(), 2u);
    EXPECT_EQ (recorder.get().size(), 1u);
}

// The product name is percent-encoded as one path segment. The blank, slashes, ?, = and # are
// escaped, and é becomes its UTF-8 bytes %C3%A9, so the name cannot add path levels, a query or a
// fragment. A trailing slash on the address is not doubled.
TEST (UpdateChecker, TheProductNameFromTheDeviceStaysOneEscapedPathSegment)
{
    LoopbackServer server (LoopbackServer::Mode::answer, 404);
    NoticeRecorder recorder;
    FirmwareVersionChecker checker (server.address() + "/", recorder.notifier());

    checker.configure ("V7 x/../../etc?q=1#\xc3\xa9", "0110");
    waitForCheck (checker);

    EXPECT_EQ (server.requestLines(),
               std::vector<std::string> { "GET /archive/corvela/V7%20x%2F..%2F..%2Fetc%3Fq%3D1%23%C3%A9ver.txt HTTP/1.1" });
    EXPECT_TRUE (recorder.get().empty());
}

// buildServerAddress reads UpdateServer from the file named by CORVELA_REGISTRY_FILE. A missing
// file or key gives an empty address, which means no checks.
TEST (UpdateChecker, TheServerAddressIsTheMachineWideValueAndNothingElse)
{
    testing_support::TempFolder folder;
    const auto key = folder.child ("corvela.conf");
    testing_support::ScopedEnvironment env ("CORVELA_REGISTRY_FILE", key.getFullPathName().toStdString());

    struct Row { const char* keyText; const char* address; };
    const Row rows[] {
        { nullptr,                                    "" },   // no key file: no checks
        { "language=ja\n",                            "" },   // no value: no checks
        { "UpdateServer=http://127.0.0.1:8123/up\n",  "http://127.0.0.1:8123/up" },
    };
    for (const auto& row : rows)
    {
        // Deleting first makes the nullptr row run with no file at all.
        key.deleteFile();
        if (row.keyText != nullptr)
            key.replaceWithText (row.keyText);
        EXPECT_EQ (UpdateCheckThread::buildServerAddress(), juce::String (row.address)) << (row.keyText ? row.keyText : "(none)");
    }
}
