/*
 * Looks up a named value in a key file of name=value lines, whose path comes from an environment
 * variable when it is set and from a fixed default otherwise. readMachineRegistryValue reads the
 * whole file through readKeyFile, then scans it line by line and matches names regardless of ASCII
 * case; any failure gives an empty string.
 */
#include "platform/MachineRegistry.h"

#include "platform/TrustedFile.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace
{
    // Far above any real key file; a larger one is not read.
    constexpr size_t maxKeyFileBytes = 1024 * 1024;

    // The key file's text, read through one descriptor that passed the
    // ownership check; false when it is missing, unsafe or unreadable.
    bool readKeyFile (const std::string& path, std::string& text)
    {
        std::string reason;
        const int fd = TrustedFile::openForReading (path, reason);

        if (fd < 0)
            return false;

        char chunk[4096];
        bool ok = true;

        for (;;)
        {
            const ssize_t got = ::read (fd, chunk, sizeof (chunk));

            if (got < 0 && errno == EINTR)
                continue;

            // A read of 0 is the end of the file and the only way to succeed; a read error, or
            // text passing 1 MiB (1048576 bytes), ends with false.
            if (got <= 0 || text.size() + (size_t) got > maxKeyFileBytes)
            {
                ok = got == 0;
                break;
            }

            text.append (chunk, (size_t) got);
        }

        ::close (fd);
        return ok;
    }

    bool namesMatch (const std::string& a, const std::string& b)
    {
        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); ++i)
        {
            // Only ASCII A to Z fold, so bytes above 0x7F must match exactly.
            auto lower = [] (unsigned char c) { return (c >= 'A' && c <= 'Z') ? char (c + 32) : char (c); };
            if (lower ((unsigned char) a[i]) != lower ((unsigned char) b[i]))
                return false;
        }
        return true;
    }

    std::string trimmed (const std::string& s)
    {
        const auto first = s.find_first_not_of (" \t");
        if (first == std::string::npos)
            return {};
        return s.substr (first, s.find_last_not_of (" \t") - first + 1);
    }
}

std::string MachineRegistry::getKeyFilePath()
{
    if (const char* overridden = std::getenv ("CORVELA_REGISTRY_FILE"))
        return overridden;
    return "/etc/ardvane/corvela.conf";
}

std::string readMachineRegistryValue (const std::string& valueName)
{
    std::string text;
    if (valueName.empty() || ! readKeyFile (MachineRegistry::getKeyFilePath(), text))
        return {};

    std::istringstream in (text);
    std::string line;

    while (std::getline (in, line))
    {
        // Strips the CR that a file with CRLF line ends leaves.
        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        const auto equals = line.find ('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;

        // Only the name is trimmed: "Key = x" gives " x", with its leading space.
        if (! namesMatch (trimmed (line.substr (0, equals)), valueName))
            continue;

        const auto value = line.substr (equals + 1);
        // The first line whose name matches decides: a value that is too long gives empty, and
        // later lines are not looked at.
        if (value.size() > MachineRegistry::maxValueLength)
            return {};
        // The text ends at its first NUL, as a registry string does.
        return value.substr (0, value.find ('\0'));
    }

    return {};
}
