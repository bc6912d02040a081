/*
 * Works on path and name bytes as std::string and turns them into juce text only through the
 * length-bounded constructor in textFromBytes. The name helpers split at the last slash and dot,
 * displayText replaces invalid UTF-8 byte by byte, and firstFreeChild probes the folder with lstat
 * until a numbered name is free.
 */
#include "platform/FileNames.h"

#include <cctype>
#include <cstdint>

#include <sys/stat.h>

namespace FileNames
{
namespace
{
    bool isContinuationByte (unsigned char c)   { return (c & 0xc0) == 0x80; }

    /** The length of the valid UTF-8 sequence at bytes[at], or 0. Stricter
        than juce's own check, which passes overlongs such as C0 80: juce
        decodes that to NUL, which would make the text a trap again. */
    size_t validSequenceLength (const std::string& bytes, size_t at)
    {
        const auto lead = (unsigned char) bytes[at];

        // NUL is not taken as a one-byte character: it falls to the else branch below and becomes
        // U+FFFD.
        if (lead != 0 && lead < 0x80)
            return 1;

        size_t length = 0;
        uint32_t value = 0, smallest = 0;

        // The lead byte's pattern gives the length and the smallest value that needs that many
        // bytes; a decoded value below it is overlong.
        if ((lead & 0xe0) == 0xc0)       { length = 2; value = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0)  { length = 3; value = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0)  { length = 4; value = lead & 0x07u; smallest = 0x10000; }
        else                             return 0;

        if (at + length > bytes.size())
            return 0;

        for (size_t k = 1; k < length; ++k)
        {
            const auto next = (unsigned char) bytes[at + k];

            if (! isContinuationByte (next))
                return 0;

            value = (value << 6) | (next & 0x3fu);
        }

        const bool surrogate = value >= 0xd800 && value <= 0xdfff;
        // Examples: C0 80 decodes to 0, below 0x80, so 0; ED A0 80 decodes to 0xD800, a surrogate,
        // so 0; F4 90 80 80 is above 0x10FFFF.
        return value < smallest || value > 0x10ffff || surrogate ? 0 : length;
    }

    bool entryExists (const std::string& path)
    {
        struct stat info {};
        return ::lstat (path.c_str(), &info) == 0;
    }

    /** The name's stem cut to at most maxBytes, at a character's start. */
    std::string shortenStem (const std::string& stem, size_t maxBytes)
    {
        if (stem.size() <= maxBytes)
            return stem;

        size_t cut = maxBytes;
        // stem[cut] is the first byte dropped; stepping back while it is a continuation byte
        // leaves the cut just before a lead byte, so no sequence is split.
        while (cut > 0 && isContinuationByte ((unsigned char) stem[cut]))
            --cut;

        return stem.substr (0, cut);
    }

    /** A stem that already ends in "(n)" counts on from n. */
    void splitBracketedNumber (std::string& stem, long& number)
    {
        if (stem.empty() || stem.back() != ')')
            return;

        const auto open = stem.rfind ('(');
        // open == 0 leaves a stem such as "(3)" whole, so the count never empties the stem.
        if (open == std::string::npos || open == 0)
            return;

        const auto digits = stem.substr (open + 1, stem.size() - open - 2);
        // At most nine digits keep std::stol in range; "photo(12)" gives the stem "photo" and the
        // number 12, so the next try is "photo(13)".
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of ("0123456789") != std::string::npos)
            return;

        number = std::stol (digits);
        stem.erase (open);
    }
}

std::string nameOf (const juce::File& file)
{
    const std::string path = file.getFullPathName().toStdString();
    const auto slash = path.rfind ('/');
    // A path that ends in '/' gives an empty name.
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string stemOf (const juce::File& file)
{
    const auto name = nameOf (file);
    // With no dot, rfind gives npos and substr keeps the whole name; ".bashrc" gives an empty
    // stem.
    return name.substr (0, name.rfind ('.'));
}

std::string extensionOf (const juce::File& file)
{
    const auto name = nameOf (file);
    const auto dot = name.rfind ('.');
    return dot == std::string::npos ? std::string() : name.substr (dot);
}

bool hasExtension (const juce::File& file, const char* extension)
{
    const auto own = extensionOf (file);
    const std::string wanted = std::string (".") + extension;

    if (own.size() != wanted.size())
        return false;

    // Compared byte by byte after the length check, so "photo.JPG" matches "jpg" and a longer
    // extension never does.
    for (size_t i = 0; i < own.size(); ++i)
        if (std::tolower ((unsigned char) own[i]) != std::tolower ((unsigned char) wanted[i]))
            return false;

    return true;
}

juce::String textFromBytes (const std::string& bytes)
{
    // The two-pointer constructor copies the byte range as it is; every
    // one-pointer form decodes to size its buffer and then copies to the NUL.
    return juce::String (juce::CharPointer_UTF8 (bytes.data()),
                         juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

juce::File fromBytes (const std::string& path)
{
    // The checked constructor of File would take the text apart by characters.
    return juce::File::createFileWithoutCheckingPath (textFromBytes (path));
}

juce::File folderOf (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    const auto slash = path.rfind ('/');
    // "/song.mp3" has its slash at 0 and gives "/".
    return fromBytes (slash == std::string::npos || slash == 0 ? std::string ("/") : path.substr (0, slash));
}

juce::File childOf (const juce::File& folder, const std::string& name)
{
    auto path = folder.getFullPathName().toStdString();

    if (path.empty() || path.back() != '/')
        path += '/';

    return fromBytes (path + name);
}

juce::String displayText (const std::string& bytes)
{
    static const std::string replacement ("\xef\xbf\xbd");   // U+FFFD
    std::string shown;
    shown.reserve (bytes.size());

    for (size_t i = 0; i < bytes.size();)
    {
        const auto length = validSequenceLength (bytes, i);

        if (length > 0)
            shown.append (bytes, i, length);
        else
            shown += replacement;

        // An invalid byte is replaced on its own and the scan moves one byte on, so a valid
        // sequence right after it is kept.
        i += length > 0 ? length : 1;
    }

    return textFromBytes (shown);
}

juce::String displayName (const juce::File& file)
{
    return displayText (nameOf (file));
}

juce::String displayPath (const juce::File& file)
{
    return displayText (file.getFullPathName().toStdString());
}

juce::String displayStem (const juce::File& file)
{
    return displayText (stemOf (file));
}

juce::File firstFreeChild (const juce::File& folder, const std::string& name)
{
    const std::string base = folder.getFullPathName().toStdString() + "/";
    const auto dot = name.rfind ('.');
    // A leading dot, as in ".hidden", belongs to the stem, not to an extension.
    const bool hasDot = dot != std::string::npos && dot > 0;
    const std::string extension = hasDot ? name.substr (dot) : std::string();
    std::string stem = hasDot ? name.substr (0, dot) : name;

    // A free name longer than maxNameBytes still goes to the loop, where its stem is cut to fit.
    if (! entryExists (base + name) && name.size() <= maxNameBytes)
        return fromBytes (base + name);

    // Starts at 1 so that the first try is "(2)".
    long number = 1;
    splitBracketedNumber (stem, number);

    for (;;)
    {
        const std::string suffix = "(" + std::to_string (++number) + ")" + extension;
        // Example: the suffix "(2).mp3" is 7 bytes, which leaves 248 for the stem.
        const auto room = maxNameBytes > suffix.size() ? maxNameBytes - suffix.size() : 0;
        const auto candidate = base + shortenStem (stem, room) + suffix;

        if (! entryExists (candidate))
            return fromBytes (candidate);
    }
}
}
