#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    /** Closes the descriptor it holds, once. */
    struct Descriptor
    {
        int fd = -1;
        ~Descriptor()   { reset(); }
        void reset()    { if (fd >= 0) ::close (fd); fd = -1; }
    };

    struct SpawnSetup
    {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        bool ready = false;

        SpawnSetup()
        {
            ready = posix_spawn_file_actions_init (&actions) == 0;
            if (ready && posix_spawnattr_init (&attributes) != 0)
            {
                posix_spawn_file_actions_destroy (&actions);
                ready = false;
            }
        }

        ~SpawnSetup()
        {
            if (! ready)
                return;
            posix_spawnattr_destroy (&attributes);
            posix_spawn_file_actions_destroy (&actions);
        }

        /** The child's descriptors 0 and 1 on /dev/null, 2 on the pipe, nothing
            else open; an empty signal mask, every signal at its default, and a
            process group of its own, so that cancelling reaches anything it
            started too. */
        int prepare (int errorPipe)
        {
            int r = 0;
            if (r == 0) r = posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
            if (r == 0) r = posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
            if (r == 0) r = posix_spawn_file_actions_adddup2 (&actions, errorPipe, 2);
            if (r == 0) r = posix_spawn_file_actions_addclosefrom_np (&actions, 3);

            sigset_t none, all;
            sigemptyset (&none);
            sigfillset (&all);
            if (r == 0) r = posix_spawnattr_setsigmask (&attributes, &none);
            if (r == 0) r = posix_spawnattr_setsigdefault (&attributes, &all);
            if (r == 0) r = posix_spawnattr_setpgroup (&attributes, 0);
            if (r == 0) r = posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF
                                                                   | POSIX_SPAWN_SETPGROUP);
            return r;
        }
    };

    void keepTail (std::string& kept, const char* data, size_t size, size_t limit)
    {
        kept.append (data, size);
        if (kept.size() > 2 * limit + 4096)
            kept.erase (0, kept.size() - limit);
    }

    std::string lastLine (const std::string& text)
    {
        size_t end = text.find_last_not_of ("\r\n \t");
        if (end == std::string::npos)
            return {};
        const size_t start = text.find_last_of ('\n', end);
        return text.substr (start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    }

    int waitForExit (pid_t pid)
    {
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0)
            if (errno != EINTR)
                return -1;
        return status;
    }
}

namespace ChildProcess
{
    std::string Result::describe() const
    {
        const std::string name = program.empty() ? std::string ("The program") : "\"" + program + "\"";
        std::string text;

        switch (outcome)
        {
            case Outcome::failedToStart:
                return "Could not start " + name + ": " + std::strerror (startError) + ".";
            case Outcome::cancelled:
                return name + " was stopped.";
            case Outcome::signalled:
                text = name + " ended abnormally (signal " + std::to_string (signalNumber) + ")";
                break;
            case Outcome::exited:
                if (exitCode == 0)
                    return name + " finished.";
                text = name + " failed (exit code " + std::to_string (exitCode) + ")";
                break;
        }

        const auto line = lastLine (errorOutput);
        return line.empty() ? text + "." : text + ": " + line;
    }

    std::string Result::lastErrorLine() const
    {
        return lastLine (errorOutput);
    }

    Result run (const std::vector<std::string>& arguments, const Options& options)
    {
        Result result;

        if (arguments.empty() || arguments.front().empty())
        {
            result.startError = ENOENT;
            return result;
        }

        result.program = arguments.front();

        int fds[2];
        if (::pipe2 (fds, O_CLOEXEC) != 0)
        {
            result.startError = errno;
            return result;
        }

        Descriptor readEnd { fds[0] }, writeEnd { fds[1] };

        SpawnSetup setup;
        if (! setup.ready)
        {
            result.startError = ENOMEM;
            return result;
        }

        if (const int r = setup.prepare (writeEnd.fd); r != 0)
        {
            result.startError = r;
            return result;
        }

        std::vector<char*> argv;
        argv.reserve (arguments.size() + 1);
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);

        // glibc's posix_spawn reports a failed exec (a missing or non-executable
        // program) through its return value.
        pid_t pid = 0;
        if (const int r = posix_spawn (&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ); r != 0)
        {
            result.startError = r;
            return result;
        }

        writeEnd.reset();   // so the pipe ends when the child's copies close

        bool cancelled = false;
        char buffer[4096];

        for (;;)
        {
            if (options.shouldCancel && options.shouldCancel())
            {
                // What the program left running may hold the pipe open: stop reading.
                cancelled = true;
                ::kill (-pid, SIGKILL);
                break;
            }

            pollfd p { readEnd.fd, POLLIN, 0 };
            const int ready = ::poll (&p, 1, 100);
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;

            const ssize_t got = ::read (readEnd.fd, buffer, sizeof (buffer));
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0)
                break;
            keepTail (result.errorOutput, buffer, (size_t) got, options.errorOutputLimit);
        }

        // A child that closed its error output early may still run: keep asking
        // about cancelling while waiting for it.
        int status = 0;
        for (;;)
        {
            const pid_t r = ::waitpid (pid, &status, cancelled ? 0 : WNOHANG);
            if (r == pid)
                break;
            if (r < 0 && errno != EINTR)
            {
                status = -1;
                break;
            }
            if (r == 0)
            {
                if (options.shouldCancel && options.shouldCancel())
                {
                    cancelled = true;
                    ::kill (-pid, SIGKILL);
                    status = waitForExit (pid);
                    break;
                }
                ::poll (nullptr, 0, 20);
            }
        }

        if (result.errorOutput.size() > options.errorOutputLimit)
            result.errorOutput.erase (0, result.errorOutput.size() - options.errorOutputLimit);

        if (cancelled)
            result.outcome = Result::Outcome::cancelled;
        else if (status != -1 && WIFEXITED (status))
        {
            result.outcome = Result::Outcome::exited;
            result.exitCode = WEXITSTATUS (status);
        }
        else if (status != -1 && WIFSIGNALED (status))
        {
            result.outcome = Result::Outcome::signalled;
            result.signalNumber = WTERMSIG (status);
        }
        else
        {
            result.outcome = Result::Outcome::signalled;
        }

        return result;
    }
}
