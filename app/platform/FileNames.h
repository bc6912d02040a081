#pragma once

#include <juce_core/juce_core.h>

#include <string>

/*  File names taken apart as the bytes they are. Linux allows any bytes but
    '/' and NUL in a name; a name that is not valid UTF-8 (a Latin-1 "voilà")
    would be misread by juce::String's character functions, which can stop at
    such a byte as if the text ended there. Worse, juce::String's conversions
    from a bare char pointer (String::fromUTF8 with one argument, String of a
    CharPointer_UTF8, String::substring from a position, File::getFileName)
    size their copy by decoding but copy every byte up to the NUL, so such a
    name overruns the heap. Bytes become text here, bounded by their length.
    Stateless; any thread.
*/
namespace FileNames
{
    /** The longest name a Linux file system takes, in bytes. */
    constexpr size_t maxNameBytes = 255;

    /** The last part of the path, as bytes. */
    std::string nameOf (const juce::File& file);

    /** The name up to its last dot (the whole name when it has none), as bytes. */
    std::string stemOf (const juce::File& file);

    /** The extension with its dot as juce::File gives it (the text from the
        name's last dot), or empty; read from the bytes. */
    std::string extensionOf (const juce::File& file);

    /** True when the extension (without its dot) is `extension`, ignoring ASCII case. */
    bool hasExtension (const juce::File& file, const char* extension);

    /** Text holding exactly these bytes, for handing back to the system (a
        path to open). Never decoded: keep it away from juce::String's
        character functions unless the bytes are valid UTF-8. */
    juce::String textFromBytes (const std::string& bytes);

    /** A File for a path whose bytes are kept as they are. */
    juce::File fromBytes (const std::string& path);

    /** The folder that holds the file, found in the path's bytes ("/" for a
        file at the top). */
    juce::File folderOf (const juce::File& file);

    /** A File for the child called `name` (bytes) of folder. */
    juce::File childOf (const juce::File& folder, const std::string& name);

    /** Text to show or log: strict UTF-8, each byte that is not part of a
        valid sequence (an overlong or a surrogate too) becomes U+FFFD, so
        every juce::String function is safe on it. */
    juce::String displayText (const std::string& bytes);

    /** The name for messages: bytes that are not UTF-8 become U+FFFD. */
    juce::String displayName (const juce::File& file);

    /** The full path for messages, shown as displayText shows bytes. */
    juce::String displayPath (const juce::File& file);

    /** The name without its extension (the text up to its last dot), shown
        as displayName shows it. */
    juce::String displayStem (const juce::File& file);

    /** The first name in folder free for a file called `name`: "name.ext",
        else "name(2).ext", "name(3).ext" and so on (a name that ends in a
        bracketed number counts on from it). Any entry (a dangling link too)
        takes a name. The stem is shortened, never inside a UTF-8 sequence, so
        the name with its number stays within maxNameBytes; the extension is kept. */
    juce::File firstFreeChild (const juce::File& folder, const std::string& name);
}
