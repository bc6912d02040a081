// Saving through the real players, effect chain and ffmpeg tool: what is
// written, what is refused, and that nothing the user had is lost.
#include "SaveTestSupport.h"

#include "platform/FileNames.h"
#include "support/OddNames.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <thread>
#include <cstdio>
#include <memory>

using namespace save_testing;

namespace
{
    // Start 0, end -1. Rows using it expect the whole clip to be saved (2.0 s for the video
    // fixture) and the copy path where nothing else changes.
    constexpr Trim untouched { 0.0, -1.0 };
}

// Each row saves a WAV through SaveJob, checks its sample count and silence, then checks that
// players, device and gain are back as before.
TEST (SaveJob, RenderedSampleCounts)
{
    // samples -1 means derive the count from the player's snapped trims; silent means a peak at or
    // below -90 dB.
    struct Row { const char* what; const char* file; Trim trim; bool effect; NormalizeMode mode; juce::int64 samples; bool silent; };
    // Trim 0.25 to 1.75 is 1.5 s × 48000 = 72000 samples. The room preset adds a 4096-sample tail
    // even when muted. An equal start and end save 0 samples.
    const std::vector<Row> rows {
        { "trim",              "audio_48k.wav",      { 0.25, 1.75 }, false, NormalizeMode::off,  72000,        false },
        { "effect tail",       "audio_48k.wav",      { 0.0, 1.5 },   true,  NormalizeMode::off,  72000 + 4096, false },
        { "mute with effect",  "audio_48k.wav",      { 0.25, 1.75 }, true,  NormalizeMode::mute, 72000 + 4096, true },
        { "mute",              "audio_48k.wav",      { 0.25, 1.75 }, false, NormalizeMode::mute, 72000,        true },
        { "empty range",       "audio_48k.wav",      { 1.0, 1.0 },   false, NormalizeMode::off,  0,            true },
        { "video sound only",  "video_h264_aac.mov", { 0.5, 1.5 },   false, NormalizeMode::off,  -1,           false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        testing_support::TempFolder folder;
        const bool video = juce::String (row.file).endsWith (".mov");
        IMediaPlayer& player = video ? (IMediaPlayer&) rig.video : (IMediaPlayer&) rig.audio;
        rig.open (player, fixture (row.file));
        ASSERT_TRUE (rig.effects.loaded);
        if (row.effect)
            rig.effects.selectPreset (EffectPresetId::room);
        setTrim (player, row.trim);
        // Gain 0.25 is set before the save and must read 0.25 afterwards.
        player.setGain (0.25f);

        const auto target = folder.child ("Out.WAV");   // the letter case of the extension does not matter
        const auto result = SaveJob (rig.forPlayer (player)).exportFile (target, row.mode);
        ASSERT_TRUE (result.saved) << result.errorText;

        // -1: the trimmed range truncated to whole samples (a video's trims snap to its pictures).
        const auto samples = row.samples >= 0 ? row.samples
                                              : (juce::int64) ((player.getTrimEnd() - player.getTrimStart()) * 48000.0);
        EXPECT_EQ (countSamples (target), samples);
        // An empty file has no peak to measure, so the silence check runs only when there are
        // samples.
        if (samples > 0)
            EXPECT_EQ (maxVolumeDb (target) <= -90.0, row.silent) << maxVolumeDb (target);

        // The device's setup is back, sound is on again, the gain as it was.
        ASSERT_FALSE (rig.prepares.empty());
        // The first prepare is the render's own (SaveJob::blockSize at 48 kHz). The last restores
        // the device's 512-sample setup, and no prepare happened while sound was enabled.
        EXPECT_EQ (rig.prepares.front(), std::make_pair (SaveJob::blockSize, 48000.0));
        EXPECT_EQ (rig.prepares.back(), std::make_pair (512, 48000.0));
        EXPECT_FALSE (rig.preparedWhileSounding);
        EXPECT_TRUE (rig.audioEnabled);
        EXPECT_FLOAT_EQ (player.getGain(), 0.25f);
        EXPECT_FALSE (player.isPlaying());
    }
}

// Each mode must hit its peak within 0.1 dB without a warning. 0.2 to 1.8 s is 1.6 × 48000 = 76800
// samples, and only out.wav remains, with no staged file beside it.
TEST (SaveJob, NormalisedPeaks)
{
    const std::vector<std::pair<NormalizeMode, double>> rows {
        { NormalizeMode::fullScale, 0.0 }, { NormalizeMode::broadcast, -3.0 }, { NormalizeMode::halfScale, -6.0 },
    };

    for (const auto& [mode, peakDb] : rows)
    {
        SCOPED_TRACE (peakDb);
        Rig rig;
        testing_support::TempFolder folder;
        rig.open (rig.audio, fixture ("audio_48k.wav"));
        setTrim (rig.audio, { 0.2, 1.8 });

        const auto target = folder.child ("out.wav");
        const auto result = SaveJob (rig.forPlayer (rig.audio)).exportFile (target, mode);
        ASSERT_TRUE (result.saved) << result.errorText;
        EXPECT_EQ (result.warningText, "");
        EXPECT_NEAR (maxVolumeDb (target), peakDb, 0.1);
        EXPECT_EQ (countSamples (target), 76800);
        EXPECT_EQ (namesIn (folder.get()), juce::StringArray { "out.wav" });
    }
}

TEST (SaveJob, VideoSaves)
{
    struct Row
    {
        const char* what; const char* file; Trim trim; NormalizeMode mode;
        const char* soundCodec; double duration; double peakDb;
    };
    // Untouched with off copies both streams and keeps aac; any trim, normalise or mute re-renders
    // the sound as pcm_s16le. A clip without sound yields no audio codec. A start of -0.5 acts as
    // 0, giving 1.0 s. peakDb 1000 skips the level check.
    const std::vector<Row> rows {
        { "untouched: both streams copied", "video_h264_aac.mov", untouched,     NormalizeMode::off,       "aac",       2.0, 1000 },
        { "trimmed and normalised",         "video_bframes.mov",  { 0.6, 1.6 },  NormalizeMode::halfScale, "pcm_s16le", 1.0, -6.0 },
        { "only muted",                     "video_h264_aac.mov", untouched,     NormalizeMode::mute,      "pcm_s16le", 2.0, -91 },
        { "no sound: picture copied",       "video_nosound.mov",  { 0.5, 1.5 },  NormalizeMode::mute,      "",          1.0, 1000 },
        { "negative start is the start",    "video_h264_aac.mov", { -0.5, 1.0 }, NormalizeMode::off,       "pcm_s16le", 1.0, 1000 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        testing_support::TempFolder folder;
        rig.open (rig.video, fixture (row.file));
        setTrim (rig.video, row.trim);
        const double trimStart = rig.video.getTrimStart(), trimEnd = rig.video.getTrimEnd();

        const auto target = folder.child ("saved.mov");
        const auto result = SaveJob (rig.forPlayer (rig.video)).exportFile (target, row.mode);
        ASSERT_TRUE (result.saved) << result.errorText;

        EXPECT_EQ (probeStream (target, "v", "codec_name"), "h264");
        EXPECT_NEAR (probeDuration (target, "v"), row.duration, 12.0 / 30.0);
        EXPECT_EQ (probeStream (target, "a", "codec_name"), row.soundCodec);
        if (juce::String (row.soundCodec).isNotEmpty())
        {
            EXPECT_NEAR (probeStream (target, "a", "start_time").getDoubleValue(), 0.0, 0.03);
            EXPECT_NEAR (probeDuration (target, "a"), row.duration, 0.05);
        }
        if (row.peakDb < 999)
            EXPECT_NEAR (maxVolumeDb (target), row.peakDb, row.peakDb < -90 ? 10.0 : 0.1);

        // Saving leaves the trims exactly as they were, and the position at the trim start, or 0
        // when the start was negative.
        EXPECT_EQ (rig.video.getTrimStart(), trimStart);
        EXPECT_EQ (rig.video.getTrimEnd(), trimEnd);
        EXPECT_NEAR (rig.video.getPosition(), juce::jmax (0.0, trimStart), 0.05);
        EXPECT_EQ (namesIn (folder.get()), juce::StringArray { "saved.mov" });
    }
}

// Every row must be refused with a matching message. Afterwards the clip, the WAV, the read-only
// file and the folder listing are unchanged.
TEST (SaveJob, RefusesToOverwriteTheClipOrAProtectedFile)
{
    testing_support::TempFolder folder;
    const auto clip = folder.child ("a.mov");
    const auto sound = folder.child ("a.wav");
    ASSERT_TRUE (fixture ("video_h264_aac.mov").copyFileTo (clip));
    ASSERT_TRUE (fixture ("audio_48k.wav").copyFileTo (sound));
    const auto readOnly = folder.child ("kept.mov");
    readOnly.replaceWithText ("the old file");
    readOnly.setReadOnly (true);
    // A hard link is another path to the same file; the row expects it to be refused as in use,
    // like the clip's own path.
    ASSERT_EQ (::link (clip.getFullPathName().toRawUTF8(), folder.child ("hardlink.mov").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (sound.createSymbolicLink (folder.child ("symlink.wav"), false));
    folder.child ("sub").createDirectory();

    const auto clipBytes = bytesOf (clip), soundBytes = bytesOf (sound);
    const auto before = namesIn (folder.get());
    const auto dir = folder.get().getFullPathName();

    struct Row { const char* what; bool video; juce::String destination; const char* textPart; juce::String ffmpeg; };
    // ./ and sub/.. are other spellings of the played files' paths. The ffmpeg field is left empty
    // except in the last row, which points at a tool that does not exist.
    const std::vector<Row> rows {
        { "the clip as ./",       true,  dir + "/./a.mov",          "currently in use" },
        { "the clip as sub/..",   true,  dir + "/sub/../a.mov",     "currently in use" },
        { "a hard link",          true,  dir + "/hardlink.mov",     "currently in use" },
        { "the played WAV",       false, dir + "/sub/../a.wav",     "currently in use" },
        { "a link to the WAV",    false, dir + "/symlink.wav",      "currently in use" },
        { "a read-only file",     true,  dir + "/kept.mov",         "read-only" },
        { "a missing folder",     true,  dir + "/none/b.mov",       "does not exist" },
        { "a folder",             true,  dir + "/sub",              "A folder has the name" },
        { "sound as video",       false, dir + "/b.mov",            "WAV file" },
        { "no ffmpeg",            true,  dir + "/b.mov",            "could not be found", dir + "/no-ffmpeg" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        IMediaPlayer& player = row.video ? (IMediaPlayer&) rig.video : (IMediaPlayer&) rig.audio;
        rig.open (player, row.video ? clip : sound);
        setTrim (player, { 0.5, 1.5 });   // the sound is made anew, so the render runs too
        auto saveRig = rig.forPlayer (player);
        if (row.ffmpeg.isNotEmpty())
            saveRig.ffmpegPath = row.ffmpeg;

        const auto result = SaveJob (saveRig).exportFile (juce::File (row.destination), NormalizeMode::fullScale);
        EXPECT_FALSE (result.saved);
        EXPECT_TRUE (result.errorText.contains (row.textPart)) << result.errorText;
        // Even a refused save must leave sound enabled.
        EXPECT_TRUE (rig.audioEnabled);
        player.close();
    }

    EXPECT_EQ (bytesOf (clip), clipBytes);
    EXPECT_EQ (bytesOf (sound), soundBytes);
    EXPECT_EQ (readOnly.loadFileAsString(), "the old file");
    EXPECT_EQ (namesIn (folder.get()), before);
}

// For both a WAV and a video save over an existing file, a write limit makes the save fail. The
// old text must survive, and no staged file may remain.
TEST (SaveJob, AFullDiskLeavesTheOldFile)
{
    for (const bool video : { false, true })
    {
        SCOPED_TRACE (video ? "video" : "sound");
        Rig rig;
        testing_support::TempFolder folder;
        IMediaPlayer& player = video ? (IMediaPlayer&) rig.video : (IMediaPlayer&) rig.audio;
        rig.open (player, fixture (video ? "video_h264_aac.mov" : "audio_48k.wav"));
        setTrim (player, { 0.0, 1.9 });

        const auto target = folder.child (video ? "old.mov" : "old.wav");
        target.replaceWithText ("the old file");
        const auto before = namesIn (folder.get());

        SaveResult result;
        {
            // The rendered sound fits (1.9 s at 48 kHz, 16 bits, stereo: 365 kB), the video does not.
            const FileSizeLimit nearlyFull (video ? 400000 : 100000);
            result = SaveJob (rig.forPlayer (player)).exportFile (target, NormalizeMode::off);
        }
        // The failure is reported, not silent.
        EXPECT_FALSE (result.saved);
        EXPECT_TRUE (result.errorText.isNotEmpty());
        EXPECT_EQ (target.loadFileAsString(), "the old file");
        EXPECT_EQ (namesIn (folder.get()), before);
        EXPECT_TRUE (rig.audioEnabled);
    }
}

// A device of rate 0 and block 0 stands for no device. The only prepare recorded is the render's
// at 48 kHz; nothing is prepared at rate 0 afterwards.
TEST (SaveJob, WithoutAnAudioDeviceNothingIsPreparedAtRateZero)
{
    Rig rig ({ 0.0, 0 });
    testing_support::TempFolder folder;
    rig.open (rig.video, fixture ("video_h264_aac.mov"));
    setTrim (rig.video, { 0.5, 1.5 });

    const auto result = SaveJob (rig.forPlayer (rig.video)).exportFile (folder.child ("out.mov"), NormalizeMode::off);
    ASSERT_TRUE (result.saved) << result.errorText;
    ASSERT_EQ (rig.prepares.size(), 1u);
    EXPECT_EQ (rig.prepares.front(), std::make_pair (SaveJob::blockSize, 48000.0));
    EXPECT_TRUE (rig.audioEnabled);
}

TEST (SaveJob, CancellingEndsTheRenderAndWritesNothing)
{
    Rig rig;
    testing_support::TempFolder folder;
    rig.open (rig.audio, fixture ("audio_48k.wav"));
    int blocks = 0;
    SaveHooks hooks;
    // Calls 1 to 3 return false and call 4 returns true, so the render stops after a few blocks.
    hooks.shouldCancel = [&blocks] { return ++blocks > 3; };

    const auto result = SaveJob (rig.forPlayer (rig.audio), hooks).exportFile (folder.child ("out.wav"), NormalizeMode::off);
    EXPECT_FALSE (result.saved);
    EXPECT_TRUE (result.cancelled);
    // A cancelled save leaves the folder empty, with no partial or staged WAV.
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray());
    EXPECT_TRUE (rig.audioEnabled);
}

// normalizeWav takes a file, its peak and a target in dB. It returns error text for a NaN or
// infinite peak, and when its copy cannot be written; in both cases the bytes stay as they were.
TEST (SaveJob, NormalisingLeavesTheFileAsItWasWhenItCannot)
{
    testing_support::TempFolder folder;
    const auto file = folder.child ("render.wav");
    ASSERT_TRUE (fixture ("audio_48k.wav").copyFileTo (file));
    const auto before = bytesOf (file);

    for (const float peak : { std::nanf (""), INFINITY, -INFINITY })
    {
        EXPECT_TRUE (SaveJob::normalizeWav (file, peak, 0.0f).isNotEmpty()) << peak;
        EXPECT_EQ (bytesOf (file), before);
    }

    {
        const FileSizeLimit nearlyFull (100000);   // smaller than the file: its copy cannot be written
        EXPECT_TRUE (SaveJob::normalizeWav (file, 0.1f, 0.0f).isNotEmpty());
    }
    EXPECT_EQ (bytesOf (file), before);
    // The failed copy leaves nothing beside render.wav.
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray { "render.wav" });

    EXPECT_EQ (SaveJob::normalizeWav (file, 0.0f, -3.0f), "");   // a peak of 0 counts as 1: the gain is 0.708
    // The file's peak drops by the 3 dB of the gain, measured against the fixture's own peak.
    EXPECT_NEAR (maxVolumeDb (file), maxVolumeDb (fixture ("audio_48k.wav")) - 3.0, 0.1);
}

namespace
{
    /** The program's Japanese translation for the scope. */
    struct ScopedJapanese
    {
        ScopedJapanese()
        {
            // Reads the translation file from the source tree named by the build's
            // source-directory macro.
            const juce::File file (juce::String (CORVELA_SOURCE_DIR) + "/app/resources/Localize/strings.trans");
            // JUCE takes ownership of the LocalisedStrings passed in; the destructor passes
            // nullptr to drop it, so later tests translate nothing.
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (file, false));
        }
        ~ScopedJapanese()   { juce::LocalisedStrings::setCurrentMappings (nullptr); }
    };
}

// Each row causes one refusal, and the error text must start with the Japanese form of the given
// English message.
TEST (SaveJob, WhatASaveTellsTheUserIsInJapanese)
{
    testing_support::TempFolder folder, tools;
    const auto clip = folder.child ("a.mov");
    ASSERT_TRUE (fixture ("video_h264_aac.mov").copyFileTo (clip));
    const auto readOnly = folder.child ("kept.mov");
    readOnly.replaceWithText ("the old file");
    readOnly.setReadOnly (true);
    folder.child ("sub").createDirectory();
    const auto dir = folder.get().getFullPathName();

    // A tool in a folder anyone may write to is never started.
    ::chmod (tools.get().getFullPathName().toRawUTF8(), 0777);
    const auto exposedTool = tools.child ("ffmpeg");
    ASSERT_TRUE (juce::File (ffmpegTool()).copyFileTo (exposedTool));
    ::chmod (exposedTool.getFullPathName().toRawUTF8(), 0755);

    struct Row { const char* what; bool video; Trim trim; juce::String destination; juce::String ffmpeg; const char* english; };
    const std::vector<Row> rows {
        { "empty range",    true,  { 1.0, 1.0 }, dir + "/b.mov",    {}, "The trimmed range is empty: nothing to save." },
        { "sound as video", false, { 0.5, 1.5 }, dir + "/b.mov",    {}, "Sound can only be saved as a WAV file." },
        { "the clip",       true,  { 0.5, 1.5 }, dir + "/./a.mov",  {}, "This file is currently in use. Please save the file with a different name or in a different folder." },
        { "missing folder", true,  { 0.5, 1.5 }, dir + "/none/b.mov", {}, "The folder does not exist:" },
        { "a folder",       true,  { 0.5, 1.5 }, dir + "/sub",      {}, "A folder has the name of the file:" },
        { "read-only",      true,  { 0.5, 1.5 }, dir + "/kept.mov", {}, "The file is read-only:" },
        { "no ffmpeg",      true,  untouched,    dir + "/b.mov",    dir + "/no-ffmpeg", "The ffmpeg tool could not be found:" },
        { "exposed ffmpeg", true,  untouched,    dir + "/b.mov",    exposedTool.getFullPathName(),
          "The ffmpeg tool was not started, because someone other than you or the administrator could have changed it:" },
        { "ffmpeg fails",   true,  untouched,    dir + "/b.mov",    "/bin/false", "The ffmpeg tool failed with exit code <code>." },
    };

    const ScopedJapanese japanese;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto shown = juce::translate (row.english).replace ("<code>", "1");
        // juce::translate returns the English text unchanged when the mapping has no entry, so
        // equality means the entry is missing.
        ASSERT_NE (juce::translate (row.english), juce::String (row.english)) << "no Japanese entry";

        Rig rig;
        IMediaPlayer& player = row.video ? (IMediaPlayer&) rig.video : (IMediaPlayer&) rig.audio;
        rig.open (player, row.video ? clip : fixture ("audio_48k.wav"));
        setTrim (player, row.trim);
        auto saveRig = rig.forPlayer (player);
        if (row.ffmpeg.isNotEmpty())
            saveRig.ffmpegPath = row.ffmpeg;

        const auto result = SaveJob (saveRig).exportFile (juce::File (row.destination), NormalizeMode::off);
        EXPECT_FALSE (result.saved);
        EXPECT_TRUE (result.errorText.startsWith (shown)) << result.errorText;
        player.close();
    }
}

namespace
{
    /** Sample indices where a rendered file's sound rises past 0.3 after
        at least 0.1 s below it: one per click. */
    std::vector<juce::int64> clicksIn (const juce::File& wavFile)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (wavFile.createInputStream().release(), true));
        std::vector<juce::int64> clicks;
        if (reader == nullptr)
            return clicks;
        // Reads the whole file into one buffer; only channel 0 is examined.
        juce::AudioBuffer<float> all ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&all, 0, (int) reader->lengthInSamples, 0, true, true);
        juce::int64 quietSince = 0;
        for (int i = 0; i < all.getNumSamples(); ++i)
        {
            if (std::abs (all.getSample (0, i)) < 0.3f)
                continue;
            // 4800 samples is 0.1 s at 48 kHz. Because quietSince starts at 0, a loud sample in
            // the first 4800 samples is never counted as a click.
            if (i - quietSince > 4800)
                clicks.push_back (i);
            quietSince = i;
        }
        return clicks;
    }
}

// A change to the view or the device midway through a save must not move or duplicate the clip's
// single click, nor change the length.
TEST (SaveJob, ARenderIsShieldedFromTheViewAndTheDevice)
{
    // Midway through a save the window moves to another screen, or the sound
    // device restarts or stops: the saved sound is the clip's all the same,
    // its click at 1 s once and in its place.
    struct Row { const char* what; std::function<void (Rig&)> meanwhile; };
    const std::vector<Row> rows {
        { "nothing happens", [] (Rig&) {} },
        { "a new picture size", [] (Rig& r)
            {
                r.video.setOutputSize (200, 150, 1.0);
                // waitUntil polls until the player no longer reports moving; the expectation fails
                // if it never stops.
                EXPECT_TRUE (testing_support::waitUntil ([&] { return ! r.video.isMoving(); }));
            } },
        { "the device restarts at another rate", [] (Rig& r)
            {
                // Updates the rig's device record too, so the final check expects the players
                // prepared at 44.1 kHz with 256-sample blocks.
                r.device = { 44100.0, 256 };
                r.video.releaseResources();
                r.video.prepareToPlay (256, 44100.0);
            } },
        { "the device stops", [] (Rig& r) { r.video.releaseResources(); } },
    };

    juce::int64 clickAt = -1;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        testing_support::TempFolder folder;
        rig.open (rig.video, fixture ("flash_click.mov"));
        const VideoFrameRef onScreen = rig.video.getFrameForDisplay();   // the view shows the first picture
        ASSERT_TRUE (onScreen);

        // From the device's or the view's thread, after a few blocks.
        int blocks = 0;
        SaveHooks hooks;
        // On the fourth block, the change runs on another thread and is joined, so it finishes
        // while the render is paused midway.
        hooks.progress = [&] (double)
        {
            if (++blocks == 4)
                std::thread ([&] { row.meanwhile (rig); }).join();
        };
        const auto target = folder.child ("out.wav");
        const auto result = SaveJob (rig.forPlayer (rig.video), hooks).exportFile (target, NormalizeMode::off);
        ASSERT_TRUE (result.saved) << result.errorText;
        ASSERT_GT (blocks, 4);

        const auto clicks = clicksIn (target);
        ASSERT_EQ (clicks.size(), 1u);
        // The first row's click position becomes the reference, which every later row must match
        // exactly.
        if (clickAt < 0)
            clickAt = clicks.front();
        // The click lies about 1 s in: 48000 samples, within 1100.
        EXPECT_NEAR ((double) clicks.front(), 48000.0, 1100.0);
        EXPECT_EQ (clicks.front(), clickAt) << "the click moved";
        // The untrimmed start is 0, so the length is the trim end × 48000, truncated.
        EXPECT_EQ (countSamples (target), (juce::int64) (rig.video.getTrimEnd() * 48000.0));

        // Afterwards the players are prepared for the device as it is now.
        EXPECT_EQ (rig.prepares.back(), std::make_pair (rig.device.bufferSize, rig.device.sampleRate));
    }
}

TEST (SaveJob, ClipsWhoseNamesAreNotUtf8AreCutAndSavedUnderTheirOwnBytes)
{
    juce::MemoryBlock clip;
    ASSERT_TRUE (fixture ("video_h264_aac.mov").loadFileAsData (clip));

    for (const auto& odd : testing_support::oddNames())
    {
        SCOPED_TRACE (odd.what);
        Rig rig;
        testing_support::TempFolder folder;
        // Folder path as bytes; odd.stem is appended as raw bytes, not as text.
        const auto base = folder.get().getFullPathName().toStdString() + "/";
        {
            // fopen with the raw bytes writes the name exactly as given. The unique_ptr closes the
            // file at the end of the block, before the rig opens it.
            std::unique_ptr<FILE, int (*) (FILE*)> out (std::fopen ((base + odd.stem + ".mov").c_str(), "wb"), &std::fclose);
            ASSERT_NE (out, nullptr);
            ASSERT_EQ (std::fwrite (clip.getData(), 1, clip.getSize(), out.get()), clip.getSize());
        }
        // The player opens the clip through the same bytes, turned into a juce::File.
        rig.open (rig.video, FileNames::fromBytes (base + odd.stem + ".mov"));
        setTrim (rig.video, { 0.5, 1.5 });

        // Trimmed and normalised: the sound is rendered and the picture cut
        // by the tool, which gets both names as they are.
        const auto target = FileNames::fromBytes (base + odd.stem + "(2).mov");
        const auto result = SaveJob (rig.forPlayer (rig.video)).exportFile (target, NormalizeMode::halfScale);
        ASSERT_TRUE (result.saved) << result.errorText;

        // The raw listing must hold exactly the clip and the save under their byte names, with no
        // staged or re-encoded name left.
        EXPECT_EQ (testing_support::entryNames (base), (std::vector<std::string> { odd.stem + "(2).mov", odd.stem + ".mov" }));
        EXPECT_NEAR (probeDuration (target, "v"), 1.0, 12.0 / 30.0);
        // Normalising forces a rendered sound, so pcm_s16le shows that the tool took both odd
        // names.
        EXPECT_EQ (probeStream (target, "a", "codec_name"), "pcm_s16le");
    }
}
