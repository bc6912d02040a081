#include "platform/SingleInstance.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    constexpr int hangGuardMs = 30000;   // only guards against a hang

    /*  A started probe process (argument vector as given, empty texts too). */
    class Probe
    {
    public:
        Probe (const std::vector<std::string>& args, const std::vector<std::string>& environment)
        {
            std::vector<char*> argv, envp;
            for (auto& arg : args)
                argv.push_back (const_cast<char*> (arg.c_str()));
            argv.push_back (nullptr);
            for (auto& variable : environment)
                envp.push_back (const_cast<char*> (variable.c_str()));
            envp.push_back (nullptr);
            if (::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
                pid = -1;
        }

        ~Probe()
        {
            if (pid > 0 && ! finished)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
            }
        }

        bool started() const   { return pid > 0; }

        void kill()            { ::kill (pid, SIGKILL); waitForExit (hangGuardMs); }
        void signal (int number)   { ::kill (pid, number); }

        /** The exit code, or -1 when the process did not end in time. */
        int waitForExit (int timeoutMs)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! finished)
            {
                int status = 0;
                if (::waitpid (pid, &status, WNOHANG) == pid)
                {
                    finished = true;
                    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                }
                else if (juce::Time::getMillisecondCounter() > deadline)
                    return -1;
                else
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
            return exitCode;
        }

    private:
        pid_t pid = -1;
        bool finished = false;
        int exitCode = -1;
    };

    /*  One test's probes: a fresh key (so no other test or program shares the
        channel), a log file the first instance writes, and a runtime folder
        (XDG_RUNTIME_DIR, mode 0700) and home folder of the run's own. */
    class ProbeRun
    {
    public:
        ProbeRun()
            : key (juce::Uuid().toString()),
              log (juce::File::createTempFile ("single-instance.log"))
        {
            ::chmod (runtime.get().getFullPathName().toRawUTF8(), 0700);
            runtimeVariable = runtime.get().getFullPathName().toStdString();
        }

        ~ProbeRun()
        {
            running.clear();
            log.deleteFile();
        }

        /** Starts a probe and leaves it running. deadlineMs: the probe's
            deadlines for reaching the instance and for its answer (0: the
            program's own). */
        Probe& start (const juce::String& message, int peerUidOffset = 0, int deadlineMs = 0)
        {
            std::vector<std::string> args { CORVELA_SINGLE_INSTANCE_PROBE, key.toStdString(), message.toStdString(),
                                            log.getFullPathName().toStdString(), std::to_string (peerUidOffset) };
            if (deadlineMs > 0)
                args.push_back (std::to_string (deadlineMs));

            std::vector<std::string> environment;
            for (char** variable = environ; *variable != nullptr; ++variable)
                if (std::strncmp (*variable, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp (*variable, "HOME=", 5) != 0)
                    environment.push_back (*variable);
            environment.push_back ("HOME=" + home.get().getFullPathName().toStdString());
            if (runtimeVariable.has_value())
                environment.push_back ("XDG_RUNTIME_DIR=" + *runtimeVariable);

            running.push_back (std::make_unique<Probe> (args, environment));
            EXPECT_TRUE (running.back()->started());
            return *running.back();
        }

        /** Starts a probe and returns its exit code. */
        int run (const juce::String& message, int peerUidOffset = 0, int deadlineMs = 0)
        {
            return start (message, peerUidOffset, deadlineMs).waitForExit (hangGuardMs);
        }

        /** The channel's socket files in the runtime folder and the fallback. */
        std::vector<juce::File> socketFiles() const
        {
            std::vector<juce::File> found;
            for (const auto& folder : { runtime.get(), fallbackFolder() })
            {
                std::error_code error;
                for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString(), error))
                    if (entry.is_socket())
                        found.emplace_back (juce::String (entry.path().string()));
            }
            return found;
        }

        /** The one socket file there is, or none. */
        juce::File socketFile() const
        {
            const auto found = socketFiles();
            return found.size() == 1 ? found[0] : juce::File();
        }

        juce::File fallbackFolder() const   { return home.get().getChildFile (".cache/CorvelaProbe"); }

        juce::StringArray lines() const
        {
            juce::StringArray result;
            result.addLines (log.loadFileAsString());
            result.removeEmptyStrings();
            return result;
        }

        /** Waits until the log holds at least count lines. */
        juce::StringArray waitForLines (int count) const
        {
            const auto deadline = juce::Time::getMillisecondCounter() + hangGuardMs;
            while (lines().size() < count && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            return lines();
        }

        const juce::String key;
        const juce::File log;
        testing_support::TempFolder runtime, home;
        std::optional<std::string> runtimeVariable;   // none: XDG_RUNTIME_DIR unset

    private:
        std::vector<std::unique_ptr<Probe>> running;
    };

    sockaddr_un addressOf (const juce::File& socketFile)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = socketFile.getFullPathName().toStdString();
        std::memcpy (address.sun_path, path.data(), std::min (path.size(), sizeof (address.sun_path) - 1));
        return address;
    }

    /** The errno of one non-blocking connection attempt, 0 when it connected
        (the descriptor is then left in fd). */
    int tryConnect (const juce::File& socketFile, int& fd)
    {
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const auto address = addressOf (socketFile);
        if (::connect (fd, (const sockaddr*) &address, sizeof (address)) == 0)
            return 0;
        const int error = errno;
        ::close (fd);
        fd = -1;
        return error;
    }

    /*  Connections that are opened and then say nothing, or only part of a
        message, as a stalled or hostile program of the same user would. */
    class IdleConnections
    {
    public:
        ~IdleConnections()   { for (int fd : fds) ::close (fd); }

        /** Opens one more, waiting while the backlog is full; false when it
            could not be opened before the hang guard. */
        bool open (const juce::File& socketFile, const std::string& firstBytes = {})
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) hangGuardMs;
            for (;;)
            {
                int fd = -1;
                const int error = tryConnect (socketFile, fd);
                if (error == 0)
                {
                    fds.push_back (fd);
                    return firstBytes.empty()
                        || ::send (fd, firstBytes.data(), firstBytes.size(), MSG_NOSIGNAL) == (ssize_t) firstBytes.size();
                }
                if (error != EAGAIN || juce::Time::getMillisecondCounter() > deadline)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        }

        /** Fills the backlog of a listener that does not accept: opens
            connections until one is refused for want of room. */
        bool fillBacklog (const juce::File& socketFile)
        {
            for (int i = 0; i < 1000; ++i)
            {
                int fd = -1;
                const int error = tryConnect (socketFile, fd);
                if (error == EAGAIN)
                    return true;
                if (error != 0)
                    return false;
                fds.push_back (fd);
            }
            return false;
        }

        int first() const   { return fds.front(); }

    private:
        std::vector<int> fds;
    };

    std::string lengthPrefix (uint32_t size)
    {
        return { (char) (size & 0xff), (char) ((size >> 8) & 0xff), (char) ((size >> 16) & 0xff), (char) (size >> 24) };
    }
}

TEST (SingleInstance, aLaterStartHandsItsTextOverIntact)
{
    ProbeRun probes;
    probes.start ("");
    ASSERT_EQ (probes.waitForLines (1), juce::StringArray { "first" });

    const juce::String texts[] {
        "-connected:\"/media/my camera\"",
        juce::String::fromUTF8 ("\"-connected:\"/media/カメラ 1\"\" 'single' \\ back"),
        "",
    };
    juce::StringArray expected { "first" };
    for (const auto& text : texts)
    {
        EXPECT_EQ (probes.run (text), 0) << text;
        expected.add ("got:" + text);
    }
    EXPECT_EQ (probes.lines(), expected);
}

TEST (SingleInstance, aTextOverTheBoundIsRefusedWithAnError)
{
    ProbeRun probes;
    probes.start ("");
    ASSERT_EQ (probes.waitForLines (1).size(), 1);

    EXPECT_EQ (probes.run (juce::String::repeatedString ("x", (int) SingleInstance::maxMessageBytes + 1)), 3);
    EXPECT_EQ (probes.run (juce::String::repeatedString ("y", (int) SingleInstance::maxMessageBytes)), 0);
    const auto lines = probes.lines();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[1].length(), 4 + (int) SingleInstance::maxMessageBytes);
}

TEST (SingleInstance, aKilledFirstInstanceNeverBlocksTheNextStart)
{
    ProbeRun probes;
    auto& first = probes.start ("");
    ASSERT_EQ (probes.waitForLines (1).size(), 1);

    first.kill();   // SIGKILL: no clean-up runs

    // Its socket file is left behind, with nobody listening.
    const auto stale = probes.socketFiles();
    ASSERT_EQ (stale.size(), 1);
    int fd = -1;
    EXPECT_EQ (tryConnect (stale[0], fd), ECONNREFUSED);

    probes.start ("");
    EXPECT_EQ (probes.waitForLines (2), (juce::StringArray { "first", "first" }));
    EXPECT_EQ (probes.run ("after"), 0);
    EXPECT_EQ (probes.waitForLines (3)[2], "got:after");
}

TEST (SingleInstance, simultaneousStartsMakeExactlyOneFirst)
{
    ProbeRun probes;
    constexpr int starts = 6;
    std::vector<Probe*> processes;
    for (int i = 0; i < starts; ++i)
        processes.push_back (&probes.start ("start " + juce::String (i)));

    // Everyone but the first hands over and ends with 0.
    const auto lines = probes.waitForLines (starts);
    int ended = 0;
    for (auto* process : processes)
    {
        const int code = process->waitForExit (2000);   // the first one keeps running
        if (code != -1)
        {
            EXPECT_EQ (code, 0);
            ++ended;
        }
    }

    EXPECT_EQ (ended, starts - 1);
    EXPECT_EQ (lines.size(), starts);
    EXPECT_EQ (lines.indexOf ("first"), 0);
    EXPECT_EQ (lines.indexOf ("first", false, 1), -1);
}

TEST (SingleInstance, aPeerOfAnotherUserIsRefusedBothWays)
{
    {
        // The running instance accepts only another user: our text is refused.
        ProbeRun probes;
        probes.start ("", 1);
        ASSERT_EQ (probes.waitForLines (1).size(), 1);
        EXPECT_EQ (probes.run ("from us"), 3);
        EXPECT_EQ (probes.lines(), juce::StringArray { "first" });
    }
    {
        // The listener runs as a user the later start does not accept: it
        // sends nothing.
        ProbeRun probes;
        probes.start ("");
        ASSERT_EQ (probes.waitForLines (1).size(), 1);
        EXPECT_EQ (probes.run ("to a stranger", 1), 3);
        EXPECT_EQ (probes.run ("quit"), 0);
        EXPECT_EQ (probes.waitForLines (2), (juce::StringArray { "first", "got:quit" }));
    }
}

TEST (SingleInstance, aLaterStartGivesUpOnAStoppedInstance)
{
    constexpr int deadlineMs = 500;
    ProbeRun probes;
    auto& first = probes.start ("");
    ASSERT_EQ (probes.waitForLines (1).size(), 1);
    const auto socketFile = probes.socketFile();
    ASSERT_TRUE (socketFile.exists());

    first.signal (SIGSTOP);

    // Connected, sent, and never answered.
    EXPECT_EQ (probes.run ("while stopped", 0, deadlineMs), 3);

    // With the backlog full it cannot even connect.
    {
        IdleConnections queued;
        ASSERT_TRUE (queued.fillBacklog (socketFile));
        EXPECT_EQ (probes.run ("behind a full backlog", 0, deadlineMs), 3);
    }

    // Woken, the instance serves again, and does not apply the texts of the
    // starts that gave up and said so.
    first.signal (SIGCONT);
    EXPECT_EQ (probes.run ("after"), 0);
    EXPECT_EQ (probes.waitForLines (2), (juce::StringArray { "first", "got:after" }));
}

TEST (SingleInstance, idleConnectionsDoNotHoldUpAHandOver)
{
    ProbeRun probes;
    probes.start ("");
    ASSERT_EQ (probes.waitForLines (1).size(), 1);
    const auto socketFile = probes.socketFile();
    ASSERT_TRUE (socketFile.exists());

    // Silent ones, ones that stop inside the length, and ones that stop
    // inside the message.
    IdleConnections idle;
    for (int i = 0; i < 50; ++i)
    {
        const std::string partial[] { {}, lengthPrefix (10).substr (0, 2), lengthPrefix (10) + "half" };
        ASSERT_TRUE (idle.open (socketFile, partial[i % 3])) << i;
    }

    // Served one after another they would hold it for a second each; the
    // hand-over's deadline only guards against that, well above what it takes.
    constexpr int handOverGuardMs = 10000;
    EXPECT_EQ (probes.run ("through", 0, handOverGuardMs), 0);
    EXPECT_EQ (probes.lines(), (juce::StringArray { "first", "got:through" }));

    // Each idle connection is closed when its time is up.
    const int fd = idle.first();
    pollfd waitFor { fd, POLLIN, 0 };
    ASSERT_EQ (::poll (&waitFor, 1, hangGuardMs), 1);
    char byte = 0;
    EXPECT_EQ (::recv (fd, &byte, 1, 0), 0);
}

TEST (SingleInstance, aStaleSocketFileIsReplaced)
{
    ProbeRun probes;
    auto& first = probes.start ("");
    ASSERT_EQ (probes.waitForLines (1).size(), 1);
    const auto socketFile = probes.socketFile();
    ASSERT_TRUE (socketFile.exists());
    EXPECT_EQ (probes.run ("quit"), 0);
    ASSERT_EQ (first.waitForExit (hangGuardMs), 0);

    // A socket file nobody listens on, as a killed program leaves it.
    const auto address = addressOf (socketFile);
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ (::bind (fd, (const sockaddr*) &address, sizeof (address)), 0);
        ::close (fd);
    }

    probes.start ("");
    EXPECT_EQ (probes.waitForLines (3)[2], "first");
    EXPECT_EQ (probes.run ("again"), 0);
    EXPECT_EQ (probes.waitForLines (4)[3], "got:again");
}

TEST (SingleInstance, theChannelLivesOnlyInAFolderOfTheUsersOwn)
{
    struct Case
    {
        const char* what;
        mode_t runtimeMode;
        uid_t runtimeOwner;
        bool runtimeSet;
        bool inRuntime;   // else in the fallback folder in the home folder
    };
    const Case cases[] {
        { "a private runtime folder",               0700, ::getuid(), true,  true },
        { "a runtime folder others may enter",      0755, ::getuid(), true,  false },
        { "a runtime folder the group may write",   0770, ::getuid(), true,  false },
        { "a runtime folder of another user",       0700, 65534,      true,  false },
        { "no runtime folder",                      0700, ::getuid(), false, false },
    };

    for (const auto& c : cases)
    {
        ProbeRun probes;
        const auto runtimePath = probes.runtime.get().getFullPathName().toStdString();
        ASSERT_EQ (::chmod (runtimePath.c_str(), c.runtimeMode), 0);
        ASSERT_EQ (::chown (runtimePath.c_str(), c.runtimeOwner, (gid_t) -1), 0);
        if (! c.runtimeSet)
            probes.runtimeVariable.reset();

        probes.start ("");
        ASSERT_EQ (probes.waitForLines (1).size(), 1) << c.what;
        const auto sockets = probes.socketFiles();
        ASSERT_EQ (sockets.size(), 1) << c.what;
        const auto folder = sockets[0].getParentDirectory();
        EXPECT_EQ (folder == probes.runtime.get(), c.inRuntime) << c.what;

        struct stat status {};
        ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ (status.st_mode & 0777, 0700u) << c.what;
        EXPECT_EQ (status.st_uid, ::getuid()) << c.what;

        EXPECT_EQ (probes.run ("quit"), 0) << c.what;
        EXPECT_EQ (probes.waitForLines (2)[1], "got:quit") << c.what;
    }
}

// A terminal after su, ssh -X or a launcher outside the desktop session
// starts without the session's runtime folder, or with another one.
TEST (SingleInstance, aLaterStartNeverRunsBesideTheFirstWhateverItsRuntimeFolder)
{
    enum class Runtime { unset, own, another, open };
    struct Case
    {
        const char* what;
        Runtime first, later;
    };
    const Case cases[] {
        { "the first with a runtime folder, the later without",    Runtime::own,     Runtime::unset },
        { "the first without, the later with one",                 Runtime::unset,   Runtime::own },
        { "each with a runtime folder of its own",                 Runtime::own,     Runtime::another },
        { "the first's open to others, the later's private",       Runtime::open,    Runtime::own },
        { "both with the same one",                                Runtime::own,     Runtime::own },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProbeRun probes;
        testing_support::TempFolder another, open;
        ASSERT_EQ (::chmod (another.get().getFullPathName().toRawUTF8(), 0700), 0);
        ASSERT_EQ (::chmod (open.get().getFullPathName().toRawUTF8(), 0755), 0);

        const auto useRuntime = [&] (Runtime runtime)
        {
            switch (runtime)
            {
                case Runtime::unset:    probes.runtimeVariable.reset(); break;
                case Runtime::own:      probes.runtimeVariable = probes.runtime.get().getFullPathName().toStdString(); break;
                case Runtime::another:  probes.runtimeVariable = another.get().getFullPathName().toStdString(); break;
                case Runtime::open:     probes.runtimeVariable = open.get().getFullPathName().toStdString(); break;
            }
        };

        useRuntime (c.first);
        auto& first = probes.start ("");
        ASSERT_EQ (probes.waitForLines (1), juce::StringArray { "first" });

        useRuntime (c.later);
        auto& later = probes.start ("later");
        ASSERT_EQ (probes.waitForLines (2).joinIntoString (","), "first,got:later");
        EXPECT_EQ (later.waitForExit (hangGuardMs), 0);

        EXPECT_EQ (probes.run ("quit"), 0);
        EXPECT_EQ (first.waitForExit (hangGuardMs), 0);
    }
}

TEST (SingleInstance, anUnsafeFallbackFolderRefusesTheStart)
{
    ProbeRun probes;
    probes.runtimeVariable.reset();
    const auto fallback = probes.fallbackFolder();
    ASSERT_TRUE (fallback.createDirectory());
    ASSERT_EQ (::chmod (fallback.getFullPathName().toRawUTF8(), 0777), 0);

    EXPECT_EQ (probes.run (""), 3);
    EXPECT_TRUE (probes.lines().isEmpty());
    EXPECT_EQ (fallback.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
}

// In a child that becomes nobody (the tests run as the superuser, who may
// enter any folder): the channel can be neither taken before the program
// starts nor reached while it runs.
TEST (SingleInstanceDeathTest, anotherUserCanNeitherTakeNorReachTheChannel)
{
    ASSERT_EQ (::geteuid(), 0u) << "needs the superuser to become another user";

    ProbeRun probes;
    auto& first = probes.start ("");
    ASSERT_EQ (probes.waitForLines (1).size(), 1);
    const auto socketFile = probes.socketFile();
    ASSERT_TRUE (socketFile.exists());
    EXPECT_EQ (probes.run ("quit"), 0);
    ASSERT_EQ (first.waitForExit (hangGuardMs), 0);
    ASSERT_FALSE (socketFile.exists());

    const auto asNobody = [] (auto&& attempt)
    {
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            std::_Exit (10);
        std::_Exit (attempt());
    };
    const auto address = addressOf (socketFile);

    // Before: binding the channel's name, or leaving any file in its folder.
    EXPECT_EXIT (asNobody ([&]
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        if (::bind (fd, (const sockaddr*) &address, sizeof (address)) == 0 || errno != EACCES)
            return 11;
        const auto stray = socketFile.getSiblingFile ("stray").getFullPathName().toStdString();
        return ::open (stray.c_str(), O_CREAT | O_WRONLY, 0666) < 0 && errno == EACCES ? 0 : 12;
    }), ::testing::ExitedWithCode (0), "");

    probes.start ("");
    ASSERT_EQ (probes.waitForLines (3)[2], "first");
    ASSERT_TRUE (socketFile.exists());

    // After: connecting, or removing the socket file.
    EXPECT_EXIT (asNobody ([&]
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        if (::connect (fd, (const sockaddr*) &address, sizeof (address)) == 0 || errno != EACCES)
            return 13;
        return ::unlink (socketFile.getFullPathName().toRawUTF8()) != 0 && errno == EACCES ? 0 : 14;
    }), ::testing::ExitedWithCode (0), "");

    EXPECT_EQ (probes.run ("still ours"), 0);
    EXPECT_EQ (probes.waitForLines (4)[3], "got:still ours");
}

// Inside one process, for the thread checker: the worker, the message thread
// and a later start meet, and the instance is taken down while a connection
// is still waiting on the worker.
TEST (SingleInstanceThreads, handsOverThenStopsWithAConnectionPending)
{
    testing_support::TempFolder runtime;
    ASSERT_EQ (::chmod (runtime.get().getFullPathName().toRawUTF8(), 0700), 0);
    testing_support::ScopedEnvironment variable ("XDG_RUNTIME_DIR", runtime.get().getFullPathName().toStdString());
    testing_support::TemporaryHome home;
    const auto key = juce::Uuid().toString().toStdString();

    auto first = std::make_unique<SingleInstance> ("CorvelaThreads", key);
    ASSERT_EQ (first->claim ("").role, SingleInstance::Role::first);
    std::vector<std::string> received;
    first->serve ([&received] (const std::string& message) { received.push_back (message); });

    std::atomic<bool> done { false };
    SingleInstance::Role role = SingleInstance::Role::failed;
    std::thread later ([&]
    {
        role = SingleInstance ("CorvelaThreads", key).claim ("hello").role;
        done = true;
    });
    EXPECT_TRUE (testing_support::dispatchUntil ([&] { return done.load(); }));
    later.join();
    EXPECT_EQ (role, SingleInstance::Role::handedOver);
    EXPECT_EQ (received, std::vector<std::string> { "hello" });

    const juce::File socketFile (first->getSocketPath());
    IdleConnections idle;
    ASSERT_TRUE (idle.open (socketFile, lengthPrefix (5)));
    first = nullptr;
    EXPECT_FALSE (socketFile.exists());
}
