#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/*  The camera launcher's command line, as the application object applies it.

    The launcher starts the program with one argument: -connected:"<folder>"
    (the quotes belong to the argument) when a camera's storage appeared, or
    -disconnected: when it went away. Both switches are case-sensitive and may
    stand anywhere in the text. Pure functions; any thread.
*/
namespace CommandLine
{
    extern const char* const connectedSwitch;      // "-connected:"
    extern const char* const disconnectedSwitch;   // "-disconnected:"

    /** What a command line asks of the camera folder. */
    struct CameraRequest
    {
        enum class Kind
        {
            ignore,        // "-connected:" without a quoted folder: nothing happens
            setFolder,     // store folder (empty: no camera folder) and tell the content
            useRegistry    // a plain start: the machine key's "ConnPath" decides
        };

        Kind kind = Kind::useRegistry;
        juce::String folder;   // only for setFolder; empty or an absolute path

        bool operator== (const CameraRequest& other) const   { return kind == other.kind && folder == other.folder; }
    };

    /** The first "-connected:" wins: with a folder in double quotes right
        after it, that folder (a relative one counts as none); otherwise the
        switch is ignored. Else "-disconnected:" clears the folder. Else the
        registry decides. */
    CameraRequest parseCameraRequest (const juce::String& commandLine);

    /** A folder text from outside (command line or machine key) as a camera
        folder: itself when it is an absolute path, empty otherwise. */
    juce::String absoluteFolderOrNone (const juce::String& folder);

    /** True when a first start with this command line ends at once with exit
        code 1: a "-disconnected:" start, or a "-connected:" start (quoted or
        not) while autoLaunch is off. */
    bool isEarlyExitStart (const juce::String& commandLine, bool autoLaunch);

    /** The program's arguments (without its own path) as one command line,
        joined as the framework joins them: an argument with a blank that does
        not start with a quote gets a double quote in front, and one at its
        end unless it ends in one. Bytes in, bytes out: a launcher passes a
        card's folder as the bytes of its name, which need not be UTF-8. */
    std::string joinArguments (const std::vector<std::string>& arguments);
}
