#pragma once

#include "platform/FolderEntries.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

    /** Names as a camera card or a Windows archive brings them, each with
        its extension, and one that is UTF-8 and must come through as it
        always has: the bytes, and the name as the program shows it. */
    struct CardName
    {
        const char* what;
        std::string name;    // bytes
        std::string shown;
    };

    inline std::vector<CardName> cardNames()
    {
        const std::string replacement = "\xef\xbf\xbd";   // U+FFFD
        const std::string evening = " CLIP0001 recorded at the lake on a long summer evening";
        return {
            { "Latin-1 e acute before the dot",  "caf\xe9.mov",        "caf" + replacement + ".mov" },
            { "a stem ending in a lone 0xc3",    "a\xc3.mov",          "a" + replacement + ".mov" },
            { "an overlong NUL (c0 80)",         "\xc0\x80.mov",       replacement + replacement + ".mov" },
            { "a lone continuation byte 0x80",   "\x80.mov",           replacement + ".mov" },
            { "a long Latin-1 name",             "voil\xe0" + evening + ".mov", "voil" + replacement + evening + ".mov" },
            { "a Latin-1 sound file",            "son\xe9.WAV",        "son" + replacement + ".WAV" },
            { "UTF-8, as it always was",         "caf\xc3\xa9 \xe3\x83\x86.mov", "caf\xc3\xa9 \xe3\x83\x86.mov" },
        };
    }

    /** Makes an empty file at the path's bytes (the framework's File takes
        such a path apart by characters); false when it cannot. */
    inline bool createFile (const std::string& path)
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        return fd >= 0 && ::close (fd) == 0;
    }

    /** The names in a folder as bytes, sorted. */
    inline std::vector<std::string> entryNames (const std::string& folder)
    {
        std::vector<std::string> names;
        for (auto& entry : FolderEntries::list (folder))
            names.push_back (std::move (entry.name));
        std::sort (names.begin(), names.end());
        return names;
    }
}
