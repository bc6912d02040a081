#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>

namespace testing_support
{
    /** A file name stem that is not valid UTF-8, as old cameras and card
        readers write names: a lone continuation byte, or a Latin-1 letter
        whose byte opens a UTF-8 sequence before an ASCII byte. juce decodes
        each of these to a NUL or to another letter; a long name after it
        makes a copy sized by decoding run far past its buffer. */
    struct OddName
    {
        const char* what;
        std::string stem;    // bytes, no extension
        std::string shown;   // the stem as the program shows it
    };

    inline std::vector<OddName> oddNames()
    {
        const std::string longName = " CLIP0001 recorded at the lake on a long summer evening";
        const std::string replacement = "\xef\xbf\xbd";   // U+FFFD
        return {
            { "lone continuation byte 0x80",  "\x80" + longName, replacement + longName },
            { "lone continuation byte 0xbf",  "\xbf" + longName, replacement + longName },
            { "Latin-1 copyright sign",        "\xa9" + longName, replacement + longName },
            { "Latin-1 degree sign",           "\xb0" + longName, replacement + longName },
            { "Latin-1 capital A grave (0xc0) before ASCII", "\xc0" + longName, replacement + longName },
            { "Latin-1 small a grave (0xe0) before ASCII",   "\xe0" + longName, replacement + longName },
            { "overlong NUL (c0 80)",          "\xc0\x80" + longName, replacement + replacement + longName },
            { "Latin-1 letter inside the name", "voil\xe0" + longName, "voil" + replacement + longName },
        };
    }

    /** The names in a folder as bytes, sorted. Read with readdir: juce's own
        directory walk turns each name into text without its length. */
    inline std::vector<std::string> entryNames (const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir (folder.c_str()))
        {
            while (const dirent* entry = ::readdir (dir))
            {
                const std::string name (entry->d_name);
                if (name != "." && name != "..")
                    names.push_back (name);
            }
            ::closedir (dir);
        }
        std::sort (names.begin(), names.end());
        return names;
    }
}
