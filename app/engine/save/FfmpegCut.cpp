#include "engine/save/FfmpegCut.h"

#include "core/TimeFormat.h"
#include "platform/ChildProcess.h"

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

juce::String runCut (const CutRequest& request, std::function<bool()> shouldCancel)
{
    ChildProcess::Options options;
    options.shouldCancel = std::move (shouldCancel);

    const auto result = ChildProcess::run (buildCutArguments (request), options);
    if (! result.succeeded())
        return juce::String::fromUTF8 (result.describe().c_str());

    const juce::File output (request.destination);
    if (! output.existsAsFile() || output.getSize() == 0)
        return "ffmpeg finished but wrote nothing to \"" + request.destination + "\".";
    return {};
}
