/*
 * Turns the launcher's command line into a camera-folder request, rebuilds one command line from
 * separate arguments, and tells whether a first start ends at once. parseCameraRequest searches
 * the raw bytes and turns only the extracted folder back into text. absoluteFolderOrNone is the
 * one filter that drops relative folders. Every function here is pure.
 */
#include "core/CommandLine.h"

#include "platform/FileNames.h"

namespace CommandLine
{
    const char* const connectedSwitch = "-connected:";
    const char* const disconnectedSwitch = "-disconnected:";

    juce::String absoluteFolderOrNone (const juce::String& folder)
    {
        return folder.startsWithChar ('/') ? folder : juce::String();
    }

    CameraRequest parseCameraRequest (const juce::String& commandLine)
    {
        // Read as bytes: a folder's name need not be UTF-8, and juce's
        // character positions in such text do not agree with each other.
        const auto text = commandLine.toStdString();
        const std::string connected (connectedSwitch);
        const auto switchAt = text.find (connected);

        if (switchAt != std::string::npos)
        {
            const auto open = switchAt + connected.size();
            // Only a double quote directly after the switch opens a folder. For example, in
            // -connected:"/media/a b" the value open points at the quote and close at the next
            // quote, so the folder is "/media/a b". A missing opening or closing quote gives npos.
            const auto close = open < text.size() && text[open] == '"' ? text.find ('"', open + 1) : std::string::npos;

            // An unterminated or unquoted folder is ignored rather than cleared, so the current
            // folder stays as it was.
            if (close == std::string::npos)
                return { CameraRequest::Kind::ignore, {} };

            const auto folder = text.substr (open + 1, close - open - 1);
            return { CameraRequest::Kind::setFolder,
                     absoluteFolderOrNone (FileNames::textFromBytes (folder)) };
        }

        // This is checked only when no "-connected:" appears, so a line holding both switches is
        // decided by the connected one.
        if (text.find (disconnectedSwitch) != std::string::npos)
            return { CameraRequest::Kind::setFolder, {} };

        return { CameraRequest::Kind::useRegistry, {} };
    }

    std::string joinArguments (const std::vector<std::string>& arguments)
    {
        std::string joined;

        for (const auto& argument : arguments)
        {
            auto part = argument;
            const auto first = part.find_first_not_of (" \t\r\n");
            // An argument counts as quoted when its first non-blank character is a single or
            // double quote. Only unquoted arguments that contain a space are wrapped, so a b
            // becomes "a b".
            const bool quoted = first != std::string::npos && (part[first] == '"' || part[first] == '\'');

            if (part.find (' ') != std::string::npos && ! quoted)
            {
                if (part.front() != '"')
                    part.insert (part.begin(), '"');
                if (part.back() != '"')
                    part += '"';
            }

            joined += part + " ";
        }

        // This trims the blank added after the last argument. An empty list, or arguments that are
        // all blank, give "".
        const auto start = joined.find_first_not_of (" \t\r\n");
        const auto end = joined.find_last_not_of (" \t\r\n");
        return start == std::string::npos ? std::string() : joined.substr (start, end - start + 1);
    }

    bool isEarlyExitStart (const juce::String& commandLine, bool autoLaunch)
    {
        // Unlike parseCameraRequest, a bare "-connected:" without quotes counts here too.
        return (! autoLaunch && commandLine.contains (connectedSwitch))
               || commandLine.contains (disconnectedSwitch);
    }
}
