#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

    /** What the child needs after fork, made beforehand: between fork and
        exec only async-signal-safe calls are allowed (other threads may have
        held the allocator's lock at the fork). */
    struct Launch
    {
        char* const* argv;
        pid_t parent;
        int errorPipe;    // becomes the child's descriptor 2
        int statusPipe;   // close-on-exec: stays silent when the exec succeeds
        int highestDescriptor;
    };

    [[noreturn]] void failInChild (int statusPipe, int error)
    {
        [[maybe_unused]] const auto written = ::write (statusPipe, &error, sizeof (error));
        ::_exit (127);
    }

    /** The program dies with us (a kill, a crash, a logout), since nobody
        would take in what it writes. Then descriptors 0 and 1 on /dev/null,
        2 on the pipe, nothing else of ours; every signal at its default, an
        empty mask, and a process group of its own, so that cancelling reaches
        anything it started too. */
    [[noreturn]] void becomeProgram (const Launch& launch)
    {
        if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0)
            failInChild (launch.statusPipe, errno);

        // Died before the line above: the signal will never come.
        if (::getppid() != launch.parent)
            ::_exit (127);

        if (::setpgid (0, 0) != 0)
            failInChild (launch.statusPipe, errno);

        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset (&byDefault.sa_mask);
        for (int s = 1; s < NSIG; ++s)
            ::sigaction (s, &byDefault, nullptr);   // refused for SIGKILL and SIGSTOP, which are always default

        const int devNull = ::open ("/dev/null", O_RDWR);
        if (devNull < 0 || ::dup2 (devNull, 0) < 0 || ::dup2 (devNull, 1) < 0 || ::dup2 (launch.errorPipe, 2) < 0)
            failInChild (launch.statusPipe, errno);

        // Close-on-exec rather than closed: the status pipe must stay open
        // until the exec, to report a failed one.
        if (::close_range (3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            for (int fd = 3; fd <= launch.highestDescriptor; ++fd)
                ::fcntl (fd, F_SETFD, FD_CLOEXEC);

        sigset_t none;
        sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);

        ::execve (launch.argv[0], launch.argv, environ);
        failInChild (launch.statusPipe, errno);
    }

    int highestDescriptor()
    {
        rlimit limit {};
        if (::getrlimit (RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 65535;
        return (int) std::min<rlim_t> (limit.rlim_cur - 1, 1 << 20);
    }

    /** Starts the program; its pid, or -1 with the reason in error. */
    pid_t start (char* const* argv, int errorPipe, int& error)
    {
        int status[2];
        if (::pipe2 (status, O_CLOEXEC) != 0)
        {
            error = errno;
            return -1;
        }
        Descriptor statusRead { status[0] }, statusWrite { status[1] };
        const Launch launch { argv, ::getpid(), errorPipe, statusWrite.fd, highestDescriptor() };

        // No handler of ours may run in the child before it resets them.
        sigset_t all, previous;
        sigfillset (&all);
        ::pthread_sigmask (SIG_SETMASK, &all, &previous);
        const pid_t pid = ::fork();
        if (pid == 0)
            becomeProgram (launch);
        ::pthread_sigmask (SIG_SETMASK, &previous, nullptr);

        if (pid < 0)
        {
            error = errno;
            return -1;
        }

        statusWrite.reset();
        int childError = 0;
        ssize_t got = 0;
        do { got = ::read (statusRead.fd, &childError, sizeof (childError)); } while (got < 0 && errno == EINTR);

        if (got == 0)
            return pid;   // the exec closed the pipe: the program runs

        int ignored = 0;
        while (::waitpid (pid, &ignored, 0) < 0 && errno == EINTR) {}
        error = got == (ssize_t) sizeof (childError) ? childError : ECHILD;
        return -1;
    }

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

        std::vector<char*> argv;
        argv.reserve (arguments.size() + 1);
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);

        int startError = 0;
        const pid_t pid = start (argv.data(), writeEnd.fd, startError);
        if (pid < 0)
        {
            result.startError = startError;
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
