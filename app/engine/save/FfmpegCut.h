#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

/*  Cutting a clip to a time range with the ffmpeg tool, by stream copy: the
    picture and sound as they are, or the picture with a rendered WAV file as
    its new sound. The tool writes to a staged name beside the destination and
    the result replaces the destination only when the tool succeeded and wrote
    something. Any thread (the exporter's).
*/

/** ffmpeg's time text: "hh:mm:ss.mmm", rounded to the millisecond; negative
    and non-finite times give "00:00:00.000". */
juce::String formatFfmpegTime (double seconds);

struct CutRequest
{
    juce::String ffmpegPath;
    juce::String source;        // the clip, full path
    juce::String soundFile;     // a WAV to take the sound from; empty: the clip's own sound
    juce::String destination;   // full path of the file ffmpeg writes
    double soundStart = 0.0;    // where in the sound file the range starts
    double start = 0.0;         // where in the clip's container the range starts
    double duration = 0.0;

    /** Paths as the tool gets them (a descriptor's or a staging folder's),
        each with the user's name for it: the tool's messages name the
        user's files. */
    std::vector<std::pair<juce::String, juce::String>> shownAs;
};

/** The tool's argument vector, its path first. Both inputs are seeked before
    they are opened, the duration is an output option, streams are copied. A
    sound file that is not an existing file gives the form without it. */
std::vector<std::string> buildCutArguments (const CutRequest& request);

/** Runs the tool for the request and checks its exit code and that the output
    exists and is not empty. The tool is started only when the file its path
    comes to passes the TrustedFile rule for programs, and its command line
    goes to the diagnostic log first. Empty on success, else a text for the
    user (translated). shouldCancel is asked while the tool runs; true ends
    the tool and everything it started. */
juce::String runCut (const CutRequest& request, std::function<bool()> shouldCancel = {});
