#include "platform/FileNames.h"

#include <cctype>

#include <sys/stat.h>

namespace FileNames
{
namespace
{
    bool isContinuationByte (unsigned char c)   { return (c & 0xc0) == 0x80; }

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
        if (open == std::string::npos || open == 0)
            return;

        const auto digits = stem.substr (open + 1, stem.size() - open - 2);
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
    return slash == std::string::npos ? path : path.substr (slash + 1);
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

    for (size_t i = 0; i < own.size(); ++i)
        if (std::tolower ((unsigned char) own[i]) != std::tolower ((unsigned char) wanted[i]))
            return false;

    return true;
}

juce::File fromBytes (const std::string& path)
{
    // Built from the byte range, the text keeps every byte; the checked
    // constructor of File would take it apart by characters.
    return juce::File::createFileWithoutCheckingPath (juce::String (juce::CharPointer_UTF8 (path.data()),
                                                                    juce::CharPointer_UTF8 (path.data() + path.size())));
}

juce::String displayName (const juce::File& file)
{
    const auto name = nameOf (file);

    if (juce::CharPointer_UTF8::isValidString (name.data(), (int) name.size()))
        return juce::String::fromUTF8 (name.data(), (int) name.size());

    juce::String shown;
    for (size_t i = 0; i < name.size();)
    {
        size_t length = 1;
        while (i + length <= name.size() && length <= 4
               && ! juce::CharPointer_UTF8::isValidString (name.data() + i, (int) length))
            ++length;

        if (i + length <= name.size() && length <= 4)
        {
            shown += juce::String::fromUTF8 (name.data() + i, (int) length);
            i += length;
        }
        else
        {
            shown += juce::String::charToString ((juce::juce_wchar) 0xfffd);
            ++i;
        }
    }
    return shown;
}

juce::File firstFreeChild (const juce::File& folder, const std::string& name)
{
    const std::string base = folder.getFullPathName().toStdString() + "/";
    const auto dot = name.rfind ('.');
    const bool hasDot = dot != std::string::npos && dot > 0;
    const std::string extension = hasDot ? name.substr (dot) : std::string();
    std::string stem = hasDot ? name.substr (0, dot) : name;

    if (! entryExists (base + name) && name.size() <= maxNameBytes)
        return fromBytes (base + name);

    long number = 1;
    splitBracketedNumber (stem, number);

    for (;;)
    {
        const std::string suffix = "(" + std::to_string (++number) + ")" + extension;
        const auto room = maxNameBytes > suffix.size() ? maxNameBytes - suffix.size() : 0;
        const auto candidate = base + shortenStem (stem, room) + suffix;

        if (! entryExists (candidate))
            return fromBytes (candidate);
    }
}
}
