#include "platform/MachineRegistry.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    bool isSafeKeyFile (const std::string& path)
    {
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
            return false;

        const bool trustedOwner = info.st_uid == 0 || info.st_uid == ::getuid();
        const bool writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        return trustedOwner && ! writableByOthers;
    }

    bool namesMatch (const std::string& a, const std::string& b)
    {
        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); ++i)
        {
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
    const auto path = MachineRegistry::getKeyFilePath();
    if (valueName.empty() || ! isSafeKeyFile (path))
        return {};

    std::ifstream in (path, std::ios::binary);
    std::string line;

    while (std::getline (in, line))
    {
        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        const auto equals = line.find ('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;

        if (! namesMatch (trimmed (line.substr (0, equals)), valueName))
            continue;

        const auto value = line.substr (equals + 1);
        if (value.size() > MachineRegistry::maxValueLength)
            return {};
        // The text ends at its first NUL, as a registry string does.
        return value.substr (0, value.find ('\0'));
    }

    return {};
}
