// The ffmpeg time text, the argument vectors of both forms, and real cuts on
// paths a shell would misread.
#include "SaveTestSupport.h"
#include "engine/save/FfmpegCut.h"

#include <sys/stat.h>

using namespace save_testing;

// Each row pairs seconds with the text formatFfmpegTime must give: rounding to the nearest
// millisecond (1.0006 gives .001, 2.0004 gives .000), a carry into the next unit (59.9996 gives
// 00:01:00.000), hours beyond two digits (360000 s is 100 hours), and negative, NaN or infinite
// input clamped to zero.
TEST (FfmpegCut, TimeText)
{
    const std::vector<std::pair<double, const char*>> rows {
        { 1.005, "00:00:01.005" },    { 3725.5, "01:02:05.500" },  { 59.9996, "00:01:00.000" },
        { 1.0006, "00:00:01.001" },   { 2.0004, "00:00:02.000" },  { 0.2, "00:00:00.200" },
        { 3.25, "00:00:03.250" },     { 0.0, "00:00:00.000" },     { 360000.0, "100:00:00.000" },
        { -1.5, "00:00:00.000" },     { std::nan (""), "00:00:00.000" }, { INFINITY, "00:00:00.000" },
    };
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ (formatFfmpegTime (seconds), juce::String (text)) << seconds;
}

// Pins the exact argument vector of the stream-copy form and of the form that takes sound from a
// second file, and checks when the second form falls back to the first.
TEST (FfmpegCut, ArgumentsOfBothForms)
{
    testing_support::TempFolder folder;
    const auto sound = folder.child ("sound.wav");
    sound.replaceWithText ("x");

    CutRequest cut;
    cut.ffmpegPath = "/opt/Corvela/ffmpeg";
    cut.source = "/clips/a b.mov";
    cut.destination = "/out/c.mov";
    cut.start = 1.5;
    cut.duration = 3.25;

    // Both forms share this prefix. -ss comes before -i, so it seeks the input. Paths carry the
    // file: prefix, so a name with a colon is not read as a protocol.
    const std::vector<std::string> front { "/opt/Corvela/ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                           "-ss", "00:00:01.500", "-i", "file:/clips/a b.mov" };
    auto copyForm = front;
    // The copy form appends the duration, copies video and audio unchanged, and ends with the
    // destination.
    copyForm.insert (copyForm.end(), { "-t", "00:00:03.250", "-c:v", "copy", "-c:a", "copy", "file:/out/c.mov" });
    EXPECT_EQ (buildCutArguments (cut), copyForm);

    // With a sound file that exists, it becomes input 1 with its own seek (soundStart, 0 here).
    // -map takes the picture from input 0 and the sound from input 1, and both streams are copied.
    cut.soundFile = sound.getFullPathName();
    cut.soundStart = 0.0;
    auto soundForm = front;
    soundForm.insert (soundForm.end(), { "-ss", "00:00:00.000", "-i", "file:" + sound.getFullPathName().toStdString(),
                                         "-t", "00:00:03.250", "-map", "0:v", "-map", "1:a", "-c", "copy", "file:/out/c.mov" });
    EXPECT_EQ (buildCutArguments (cut), soundForm);

    // A sound file that is gone, or a folder, gives the copy form.
    for (const auto& notASound : { folder.child ("gone.wav"), folder.get() })
    {
        // The first pass names a file that was never made and the second names the temp folder
        // itself.
        cut.soundFile = notASound.getFullPathName();
        EXPECT_EQ (buildCutArguments (cut), copyForm);
    }

    // A start before the container's start is the start.
    cut.soundFile = {};
    cut.start = -0.4;
    // Index 7 is the first seek value, after "-ss" at index 6; -0.4 is clamped, so the text reads
    // zero.
    EXPECT_EQ (buildCutArguments (cut)[7], "00:00:00.000");
}

namespace
{
    /** A folder and file names that a shell would split, expand or run. */
    struct HostilePaths
    {
        testing_support::TempFolder root;
        // The folder name mixes quotes, a semicolon, $( ) and backticks. If any path reached a
        // shell, the touch commands would create the marker files named on the next line.
        juce::File folder = root.child ("it's a \"clip\" folder; $(touch pwned) `touch pwned2`");
        juce::File marker1 = folder.getChildFile ("pwned"), marker2 = folder.getChildFile ("pwned2");

        HostilePaths()   { folder.createDirectory(); }
        juce::File file (const char* name) const   { return folder.getChildFile (name); }
        // Also looks for a pwned file outside the folder, where a command run with another working
        // directory would leave it.
        bool anythingRan() const   { return marker1.exists() || marker2.exists() || juce::File ("pwned").exists(); }
    };
}

// Runs real cuts in both forms, with source, sound and destination all under the hostile folder,
// then checks each output and that no marker appeared.
TEST (FfmpegCut, CutsOnHostilePathsInBothForms)
{
    HostilePaths paths;
    const auto source = paths.file ("clip; rm -rf x $(id).mov");
    ASSERT_TRUE (fixture ("video_bframes.mov").copyFileTo (source));
    const auto sound = paths.file ("sound 'new' $(touch pwned).wav");
    // A 3 s stereo 440 Hz sine stored as 16-bit PCM, so the output's sound codec shows which input
    // the audio came from.
    makeClip (sound, { "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-ac", "2", "-c:a", "pcm_s16le" });

    struct Row { const char* name; bool withSound; };
    for (const auto& row : { Row { "out \"copy\" ;.mov", false }, Row { "out 'sound' $(x).mov", true } })
    {
        SCOPED_TRACE (row.name);
        CutRequest cut;
        cut.ffmpegPath = ffmpegTool();
        cut.source = source.getFullPathName();
        cut.soundFile = row.withSound ? sound.getFullPathName() : juce::String();
        cut.destination = paths.file (row.name).getFullPathName();
        cut.start = 0.5;
        cut.duration = 1.0;

        // runCut returns an empty string on success and error text otherwise.
        ASSERT_EQ (runCut (cut), "");
        const juce::File out (cut.destination);
        // Stream copy starts at a key picture: the length is right within one GOP (12 pictures).
        EXPECT_NEAR (probeDuration (out, "v"), 1.0, 12.0 / 30.0);
        EXPECT_EQ (probeStream (out, "v", "codec_name"), "h264");
        // Copy form: the source's aac passes through; sound form: the sound file's pcm_s16le.
        EXPECT_EQ (probeStream (out, "a", "codec_name"), row.withSound ? "pcm_s16le" : "aac");
        // The sound must start at 0 within 30 ms and last the requested second within 50 ms,
        // whichever input it came from.
        EXPECT_NEAR (probeStream (out, "a", "start_time").getDoubleValue(), 0.0, 0.03);
        EXPECT_NEAR (probeDuration (out, "a"), 1.0, 0.05);
    }
    // Checked after both rows, so a marker left by either run fails the test.
    EXPECT_FALSE (paths.anythingRan());
}

namespace
{
    /** A tool of our own in a folder of our own, but inside a folder anyone
        may write, where the folder could be swapped after the check. */
    juce::String toolUnderLooseFolder (const testing_support::TempFolder& folder)
    {
        // Layout: temp root 0755, loose 0777 (writable by anyone), bin 0755, tool 0755. The tool
        // and its own folder are private, but a folder above them is not.
        const auto bin = folder.child ("loose/bin");
        bin.createDirectory();
        ::chmod (folder.get().getFullPathName().toRawUTF8(), 0755);
        ::chmod (bin.getParentDirectory().getFullPathName().toRawUTF8(), 0777);
        ::chmod (bin.getFullPathName().toRawUTF8(), 0755);
        const auto tool = bin.getChildFile ("ffmpeg");
        // The script exits 0 without writing, so the expected text can only come from a refusal to
        // start it.
        tool.replaceWithText ("#!/bin/sh\nexit 0\n");
        ::chmod (tool.getFullPathName().toRawUTF8(), 0755);
        return tool.getFullPathName();
    }
}

TEST (FfmpegCut, FailuresAreReported)
{
    testing_support::TempFolder folder;
    const auto source = fixture ("video_h264_aac.mov");

    CutRequest base;
    base.ffmpegPath = ffmpegTool();
    base.source = source.getFullPathName();
    base.destination = folder.child ("out.mov").getFullPathName();
    base.duration = 1.0;

    struct Row { const char* what; std::function<void (CutRequest&)> change; const char* textPart; };
    // Missing tool path; a destination in a missing folder and an unreadable source, where the
    // tool itself fails and its exit code is reported; /bin/true, which exits 0 and writes
    // nothing; and a tool under a world-writable folder.
    const std::vector<Row> rows {
        { "missing tool",   [&] (CutRequest& c) { c.ffmpegPath = folder.child ("ffmpeg").getFullPathName(); }, "could not be found" },
        { "missing folder", [&] (CutRequest& c) { c.destination = folder.child ("none/out.mov").getFullPathName(); }, "exit code" },
        { "unreadable source", [&] (CutRequest& c) { c.source = folder.child ("none.mov").getFullPathName(); }, "exit code" },
        { "tool writes nothing", [&] (CutRequest& c) { c.ffmpegPath = "/bin/true"; }, "wrote nothing" },
        { "tool under a folder others may write", [&] (CutRequest& c) { c.ffmpegPath = toolUnderLooseFolder (folder); }, "was not started" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A fresh copy per row, so each row differs from base in one field only.
        auto cut = base;
        row.change (cut);
        const juce::File output (cut.destination);
        // With the output already existing, "wrote nothing" cannot be judged by the file's
        // absence. Skipped in the missing-folder row, whose parent does not exist.
        if (output.getParentDirectory().isDirectory())
            output.create();   // as the staged name the save hands to the tool
        const auto error = runCut (cut);
        EXPECT_TRUE (error.contains (row.textPart)) << error;
    }
}

TEST (FfmpegCut, AFullDiskFailsTheCut)
{
    testing_support::TempFolder folder;
    CutRequest cut;
    cut.ffmpegPath = ffmpegTool();
    cut.source = fixture ("video_h264_aac.mov").getFullPathName();
    cut.destination = folder.child ("out.mov").getFullPathName();
    cut.duration = 2.0;

    juce::String error;
    {
        // The inner block limits the lifetime of nearlyFull (20000), so it covers only the runCut
        // call. The 2-second cut must then fail with some error text.
        const FileSizeLimit nearlyFull (20000);
        error = runCut (cut);
    }
    EXPECT_TRUE (error.isNotEmpty());
}
