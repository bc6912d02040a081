/*
 * Table tests for the command-line helpers. Each row feeds a command line to parseCameraRequest,
 * isEarlyExitStart or joinArguments and checks the outcome. A camera request has one of three
 * kinds. It uses the registry when no switch is present. It sets a folder, which may be empty,
 * from a quoted path or a disconnect switch. It is ignored when a connect switch is malformed. The
 * joining test parses the joined text again through FileNames::textFromBytes, so the path from raw
 * argument bytes to folder is checked in one go.
 */
#include "core/CommandLine.h"
#include "platform/FileNames.h"

#include <gtest/gtest.h>

using Kind = CommandLine::CameraRequest::Kind;

// A folder is taken only from an absolute path in double quotes right after the colon. Relative
// and home-relative paths still give setFolder, but with an empty folder. An unquoted or unclosed
// path, or a blank after the colon, makes the request ignore. When both switches appear, the
// earlier connect switch decides.
TEST (CommandLine, cameraRequests)
{
    struct Row { const char* commandLine; Kind kind; const char* folder; };
    const Row rows[] {
        { "",                                        Kind::useRegistry, "" },
        { "--something-else",                        Kind::useRegistry, "" },
        { "-connected:\"/media/cam\"",               Kind::setFolder,   "/media/cam" },
        { "\"-connected:\"/media/my cam\"\"",        Kind::setFolder,   "/media/my cam" },   // the framework quotes an argument with blanks
        { "x -connected:\"/media/カメラ\" y",          Kind::setFolder,   "/media/カメラ" },
        { "-connected:\"\"",                         Kind::setFolder,   "" },
        { "-connected:\"media/cam\"",                Kind::setFolder,   "" },                // relative: no folder
        { "-connected:\"~/cam\"",                    Kind::setFolder,   "" },
        { "-connected:/media/cam",                   Kind::ignore,      "" },
        { "-connected:\"/media/cam",                 Kind::ignore,      "" },
        { "-connected: \"/media/cam\"",              Kind::ignore,      "" },
        { "-connected:/a -connected:\"/media/cam\"", Kind::ignore,      "" },                // the first switch counts
        { "-connected:\"/a\" -disconnected:",        Kind::setFolder,   "/a" },
        { "-disconnected:",                          Kind::setFolder,   "" },
        { "a -disconnected: b",                      Kind::setFolder,   "" },
        { "-CONNECTED:\"/media/cam\"",               Kind::useRegistry, "" },                // case-sensitive
    };
    for (const auto& row : rows)
    {
        // The rows are UTF-8, so the Japanese path survives conversion to juce::String. The int
        // casts let the kinds be compared and printed as numbers.
        const auto request = CommandLine::parseCameraRequest (juce::String::fromUTF8 (row.commandLine));
        EXPECT_EQ ((int) request.kind, (int) row.kind) << row.commandLine;
        EXPECT_EQ (request.folder, juce::String::fromUTF8 (row.folder)) << row.commandLine;
    }
}

// The raw command line and the auto-launch setting decide together. A connect switch, quoted or
// not, exits early only with auto-launch off. A disconnect switch exits with auto-launch on.
// Upper-case switches never match.
TEST (CommandLine, earlyExitRules)
{
    struct Row { const char* commandLine; bool autoLaunch; bool exits; };
    const Row rows[] {
        { "",                                true,  false },
        { "-connected:\"/media/cam\"",        true,  false },
        { "-connected:\"/media/cam\"",        false, true  },
        { "-connected:/media/cam",            false, true  },   // counts even unquoted
        { "-disconnected:",                   true,  true  },
        { "x -disconnected: y",               true,  true  },
        { "-CONNECTED:\"/media/cam\"",        false, false },   // switches are case-sensitive
    };
    for (const auto& row : rows)
        EXPECT_EQ (CommandLine::isEarlyExitStart (row.commandLine, row.autoLaunch), row.exits)
            << row.commandLine << " autoLaunch " << row.autoLaunch;
}

// An argument with a blank gets double quotes unless it already starts with a quote character, and
// an existing closing quote is not doubled. So the argument ending in cam" gains only an opening
// quote, and 'kept as it is' stays unchanged. Bytes that are not UTF-8, such as a lone 0x80, must
// pass through joining and parsing unchanged.
TEST (CommandLine, argumentsAreJoinedAsTheFrameworkJoinsThemKeepingTheirBytes)
{
    struct Row { std::vector<std::string> arguments; std::string joined; std::string folder; };
    const Row rows[] {
        { {},                                               "",                                               "" },
        { { "-connected:\"/media/cam\"" },                  "-connected:\"/media/cam\"",                      "/media/cam" },
        { { "-connected:\"/media/my cam\"" },               "\"-connected:\"/media/my cam\"",                 "/media/my cam" },
        { { "x", "two words", "'kept as it is'" },          "x \"two words\" 'kept as it is'",                "" },
        { { "-connected:\"/media/\xe0 card\"" },            "\"-connected:\"/media/\xe0 card\"",              "/media/\xe0 card" },
        { { "-connected:\"/media/\x80" "CARD\"" },          "-connected:\"/media/\x80" "CARD\"",              "/media/\x80" "CARD" },
    };
    for (const auto& row : rows)
    {
        const auto joined = CommandLine::joinArguments (row.arguments);
        EXPECT_EQ (joined, row.joined);
        const auto request = CommandLine::parseCameraRequest (FileNames::textFromBytes (joined));
        EXPECT_EQ (request.folder.toStdString(), row.folder) << row.joined;
    }
}
