#include "core/CommandLine.h"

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
        const juce::String connected (connectedSwitch);
        const int switchAt = commandLine.indexOf (connected);

        if (switchAt >= 0)
        {
            const int open = switchAt + connected.length();
            const int close = commandLine[open] == '"' ? commandLine.indexOfChar (open + 1, '"') : -1;

            if (close < 0)
                return { CameraRequest::Kind::ignore, {} };

            return { CameraRequest::Kind::setFolder,
                     absoluteFolderOrNone (commandLine.substring (open + 1, close)) };
        }

        if (commandLine.contains (disconnectedSwitch))
            return { CameraRequest::Kind::setFolder, {} };

        return { CameraRequest::Kind::useRegistry, {} };
    }

    bool isEarlyExitStart (const juce::String& commandLine, bool autoLaunch)
    {
        return (! autoLaunch && commandLine.contains (connectedSwitch))
               || commandLine.contains (disconnectedSwitch);
    }
}
