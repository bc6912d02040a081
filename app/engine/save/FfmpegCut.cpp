#include "engine/save/FfmpegCut.h"
#include "platform/FileNames.h"

#include "core/DebugLog.h"
#include "core/TimeFormat.h"
#include "engine/save/CheckedFileStream.h"
#include "platform/ChildProcess.h"
#include "platform/TrustedFile.h"

#include <cctype>
#include <cmath>

juce::String formatFfmpegTime (double seconds)
{
    if (! std::isfinite (seconds) || seconds <= 0.0)
        seconds = 0.0;

    const auto milliseconds = (long long) std::llround (seconds * 1000.0);
    return formatSeconds ((double) (milliseconds / 1000)) + "." + juce::String (milliseconds % 1000).paddedLeft ('0', 3);
}

namespace
{
    // ffmpeg reads "name:" at the front of a path as a protocol; "file:" makes
    // every path a plain file.
    std::string asFileUrl (const juce::String& path)
    {
        return "file:" + path.toStdString();
    }

    bool isSoundFile (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }
}

std::vector<std::string> buildCutArguments (const CutRequest& r)
{
    const auto start = formatFfmpegTime (juce::jmax (0.0, r.start)).toStdString();
    const auto duration = formatFfmpegTime (r.duration).toStdString();

    std::vector<std::string> a { r.ffmpegPath.toStdString(), "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                 "-ss", start, "-i", asFileUrl (r.source) };

    if (isSoundFile (r.soundFile))
    {
        const auto soundStart = formatFfmpegTime (juce::jmax (0.0, r.soundStart)).toStdString();
        a.insert (a.end(), { "-ss", soundStart, "-i", asFileUrl (r.soundFile),
                             "-t", duration, "-map", "0:v", "-map", "1:a", "-c", "copy" });
    }
    else
    {
        a.insert (a.end(), { "-t", duration, "-c:v", "copy", "-c:a", "copy" });
    }

    a.push_back (asFileUrl (r.destination));
    return a;
}

namespace
{
    /** The command as one line for the diagnostic log, arguments with blanks quoted. */
    juce::String commandLine (const std::vector<std::string>& arguments)
    {
        juce::StringArray parts;
        for (const auto& a : arguments)
        {
            const auto part = FileNames::displayText (a);
            parts.add (part.containsAnyOf (" \t\"'") ? part.quoted() : part);
        }
        return parts.joinIntoString (" ");
    }

    /** Why the tool at path may not be started, or empty when it may; the
        file to start lands in program. */
    juce::String refuseTool (const juce::String& path, std::string& program)
    {
        std::string reason;
        if (TrustedFile::checkProgram (path.toStdString(), program, reason))
            return {};

        if (program.empty())
            return TRANS("The ffmpeg tool could not be found:") + "\n" + path;

        const auto shown = program == path.toStdString() ? path : path + " -> " + FileNames::displayText (program);
        return TRANS("The ffmpeg tool was not started, because someone other than you or the administrator could have changed it:")
               + "\n" + shown + "\n" + juce::translate (FileNames::displayText (reason));
    }

    /** The tool's line that says what went wrong. With "-loglevel error" the
        tool writes the cause first and may end with a line that says only
        where it happened ("Error initializing output stream 0:1 -- "): the
        last line that says more is the one. */
    std::string tellingErrorLine (const std::string& errorOutput)
    {
        std::vector<std::string> lines;
        size_t from = 0;
        while (from < errorOutput.size())
        {
            auto to = errorOutput.find ('\n', from);
            if (to == std::string::npos)
                to = errorOutput.size();
            auto line = errorOutput.substr (from, to - from);
            while (! line.empty() && std::isspace ((unsigned char) line.back()))
                line.pop_back();
            if (! line.empty())
                lines.push_back (std::move (line));
            from = to + 1;
        }
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            if (line->size() < 2 || line->compare (line->size() - 2, 2, "--") != 0)
                return *line;
        return lines.empty() ? std::string() : lines.back();
    }

    /** A tool's text with the paths it was given put back to the user's names. */
    juce::String withShownPaths (juce::String text, const CutRequest& request)
    {
        for (const auto& [given, shown] : request.shownAs)
            text = text.replace ("file:" + given, shown).replace (given, shown);
        return text;
    }

    juce::String describeFailure (const ChildProcess::Result& result, const CutRequest& request)
    {
        using Outcome = ChildProcess::Result::Outcome;
        const auto detail = withShownPaths (FileNames::displayText (tellingErrorLine (result.errorOutput)), request);
        // The file being made, as the user named it, then the tool's own words.
        const auto withDetail = [&] (const juce::String& text)
        {
            const auto told = text + "\n" + withShownPaths (request.destination, request);
            return detail.isEmpty() ? told : told + "\n" + detail;
        };

        switch (result.outcome)
        {
            case Outcome::failedToStart:
                return TRANS("The ffmpeg tool could not be started:") + "\n" + FileNames::displayText (result.program)
                       + "\n" + systemErrorText (result.startError);
            case Outcome::cancelled:
                return TRANS("The save was cancelled.");
            case Outcome::signalled:
                return withDetail (TRANS("The ffmpeg tool ended abnormally."));
            case Outcome::exited:
                break;
        }
        return withDetail (TRANS("The ffmpeg tool failed with exit code <code>.").replace ("<code>", juce::String (result.exitCode)));
    }
}

juce::String runCut (const CutRequest& request, std::function<bool()> shouldCancel)
{
    std::string program;
    if (const auto refused = refuseTool (request.ffmpegPath, program); refused.isNotEmpty())
        return refused;

    // The file that was checked is the file that runs, whatever the links
    // on the way come to mean meanwhile.
    auto arguments = buildCutArguments (request);
    arguments.front() = program;
    debugLog ("%s\n", commandLine (arguments).toRawUTF8());

    ChildProcess::Options options;
    options.shouldCancel = std::move (shouldCancel);

    const auto result = ChildProcess::run (arguments, options);
    if (! result.succeeded())
        return describeFailure (result, request);

    const juce::File output (request.destination);
    if (! output.existsAsFile() || output.getSize() == 0)
        return TRANS("The ffmpeg tool finished but wrote nothing to:") + "\n" + withShownPaths (request.destination, request);
    return {};
}
