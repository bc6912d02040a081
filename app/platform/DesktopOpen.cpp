/*
 * Hands a path or address to an xdg-open found by walking PATH, using a double fork. The first
 * child forks the opener and exits at once, so the caller waits only for that short-lived process
 * and never for the opener itself. The opener starts its own session and execs through a
 * close-on-exec pipe, which reads as end of file when the exec succeeds and carries the exec's
 * errno when it fails. openFile, revealFile and openUrl only turn their argument into the text
 * passed to open.
 */
#include "platform/DesktopOpen.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace DesktopOpen
{
namespace
{
    bool fail (juce::String* errorText, const juce::String& text)
    {
        if (errorText != nullptr)
            *errorText = text;
        return false;
    }

    bool isExecutableFile (const std::string& path)
    {
        struct stat st {};
        return ::stat (path.c_str(), &st) == 0 && S_ISREG (st.st_mode) && ::access (path.c_str(), X_OK) == 0;
    }

    void closeQuietly (int fd)
    {
        if (fd >= 0)
            ::close (fd);
    }

    // Only async-signal-safe calls between fork and exec: the parent may have
    // other threads holding locks.
    [[noreturn]] void runOpener (const char* program, char* const argv[], int devNull, int errorPipe)
    {
        const pid_t opener = ::fork();

        if (opener == 0)
        {
            ::setsid();

            sigset_t none;
            sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);

            // devNull is -1 when /dev/null could not be opened; the opener then keeps the
            // inherited standard input.
            if (devNull >= 0)
                ::dup2 (devNull, STDIN_FILENO);

            ::execve (program, argv, environ);

            // errno is saved first, since the write below may change it.
            const int error = errno;
            [[maybe_unused]] auto written = ::write (errorPipe, &error, sizeof (error));
            ::_exit (127);
        }

        // The opener is left to init, so nobody has to wait for it.
        ::_exit (opener > 0 ? 0 : 1);
    }
}

juce::String findOpener()
{
    const char* pathVariable = std::getenv ("PATH");
    // With PATH unset, only /usr/bin and /bin are searched.
    const auto folders = juce::StringArray::fromTokens (pathVariable != nullptr ? pathVariable : "/usr/bin:/bin", ":", {});

    for (const auto& folder : folders)
    {
        // Relative PATH entries are skipped, so the result never depends on the current directory.
        if (! folder.startsWithChar ('/'))
            continue;

        // Trailing slashes are trimmed, so "/usr/bin/" gives "/usr/bin/xdg-open".
        const auto candidate = (folder.trimCharactersAtEnd ("/") + "/xdg-open").toStdString();
        if (isExecutableFile (candidate))
            return juce::String (candidate);
    }

    return {};
}

bool open (const juce::String& target, juce::String* errorText)
{
    if (target.isEmpty())
        return fail (errorText, "Nothing to open.");

    // xdg-open would read an argument like "-x" as an option rather than as a target.
    if (target.startsWithChar ('-'))
        return fail (errorText, "\"" + target + "\" is not a file or an address.");

    const auto opener = findOpener();
    if (opener.isEmpty())
        return fail (errorText, "xdg-open was not found.");

    std::string program = opener.toStdString();
    std::string argument = target.toStdString();
    char* argv[] = { program.data(), argument.data(), nullptr };

    int errorPipe[2];
    if (::pipe2 (errorPipe, O_CLOEXEC) != 0)
        return fail (errorText, "Could not start xdg-open: " + juce::String (std::strerror (errno)));

    const int devNull = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t child = ::fork();

    if (child == 0)
        runOpener (program.c_str(), argv, devNull, errorPipe[1]);

    // errno is kept before the close calls below can overwrite it.
    const int forkError = errno;
    // The parent's write end has to close, or the read below would never see end of file after the
    // opener's exec.
    closeQuietly (errorPipe[1]);
    closeQuietly (devNull);

    if (child < 0)
    {
        closeQuietly (errorPipe[0]);
        return fail (errorText, "Could not start xdg-open: " + juce::String (std::strerror (forkError)));
    }

    int status = 0;
    // This waits only for the middle process, which exits right after its own fork.
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}

    // The pipe closes when the opener's exec succeeds; a failed exec sends errno.
    int execError = 0;
    ssize_t got = 0;
    do { got = ::read (errorPipe[0], &execError, sizeof (execError)); } while (got < 0 && errno == EINTR);
    closeQuietly (errorPipe[0]);

    // Exit code 1 from the middle process means its fork of the opener failed.
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return fail (errorText, "Could not start xdg-open.");

    // A full int means the opener's exec failed; after a successful exec the read returns 0.
    if (got == (ssize_t) sizeof (execError))
        return fail (errorText, "Could not start xdg-open: " + juce::String (std::strerror (execError)));

    return true;
}

bool openFile (const juce::File& file, juce::String* errorText)
{
    return open (file.getFullPathName(), errorText);
}

bool revealFile (const juce::File& file, juce::String* errorText)
{
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    return open (folder.getFullPathName(), errorText);
}

bool openUrl (const juce::URL& url, juce::String* errorText)
{
    return open (url.toString (true), errorText);
}
}
