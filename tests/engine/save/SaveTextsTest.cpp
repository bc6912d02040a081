// What a failed save tells the user names the user's own files and the real
// cause: never the paths the save works through (a descriptor's or a staging
// folder's), and never only the tool's last line when an earlier one says why.
#include "SaveTestSupport.h"

#include <sys/stat.h>

using namespace save_testing;

TEST (SaveTexts, NameTheUsersFilesAndTheRealCause)
{
    // Declaration order matters: a value's integer is its index into the failure names handed to
    // the fake tool.
    enum class Failure { none, diskFullAtStart, diskFullAtEnd, unreadableClip };
    struct Row
    {
        const char* what;
        const char* clip;
        const char* target;
        rlim_t fileSizeLimit;      // 0: none
        Failure tool;              // none: the real tool
        const char* cause;
        bool namesTheClip;         // else the target, or the temporary folder for the new sound
        bool soundIsTemporary = false;
    };
    // Both file-size rows use the real tool and expect the limit's error, one writing the target,
    // the other the new sound in the temporary folder; the other three rows run a fake tool that
    // fails the way the row names.
    const std::vector<Row> rows {
        { "a sound file on a full disk",              "audio_48k.wav",      "b.wav", 100000, Failure::none, "File too large", false },
        { "a clip's new sound on a full temporary folder", "video_h264_aac.mov", "b.mov", 100000, Failure::none, "File too large", false, true },
        { "the disk full before the header fits",     "video_h264_aac.mov", "b.mov", 0, Failure::diskFullAtStart, "No space left on device", false },
        { "the disk filling up while writing",        "video_h264_aac.mov", "b.mov", 0, Failure::diskFullAtEnd, "No space left on device", false },
        { "a clip the tool cannot read",              "video_h264_aac.mov", "b.mov", 0, Failure::unreadableClip, "Invalid data found", true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        testing_support::TempFolder folder, temporary, tools;
        // TMPDIR points at a folder of the test's own, so the row whose sound is temporary can
        // look for that folder's path in the error text.
        const testing_support::ScopedEnvironment tmp ("TMPDIR", temporary.get().getFullPathName().toStdString());
        // The copy is named with a space and keeps the fixture's extension, which picks the video
        // or the sound player below.
        const auto clip = folder.child (juce::String ("my clip") + juce::File (row.clip).getFileExtension());
        ASSERT_TRUE (fixture (row.clip).copyFileTo (clip));
        const bool video = clip.hasFileExtension ("mov");
        IMediaPlayer& player = video ? (IMediaPlayer&) rig.video : (IMediaPlayer&) rig.audio;
        rig.open (player, clip);
        player.setTrimStart (0.0);
        player.setTrimEnd (1.9);   // the sound is made anew

        auto saveRig = rig.forPlayer (player);
        const char* failures[] = { "", "disk-full-at-start", "disk-full-at-end", "unreadable-clip" };
        // Set for every row; for the real tool the value is empty.
        const testing_support::ScopedEnvironment how ("CORVELA_FAKE_FFMPEG_FAILURE", failures[(int) row.tool]);
        if (row.tool != Failure::none)
        {
            const auto tool = tools.child ("ffmpeg");
            // The script stands in for the tool; it and its folder are made executable so the save
            // can run it through ffmpegPath.
            juce::File (juce::String (CORVELA_SOURCE_DIR) + "/tests/fixtures/ffmpeg-fails.sh").copyFileTo (tool);
            ::chmod (tool.getFullPathName().toRawUTF8(), 0755);
            ::chmod (tools.get().getFullPathName().toRawUTF8(), 0755);
            saveRig.ffmpegPath = tool.getFullPathName();
        }

        const auto target = folder.child (row.target);
        SaveResult result;
        {
            // The limit lives only for the export, so copying the fixture before and reading files
            // after are not bound by it.
            std::unique_ptr<FileSizeLimit> nearlyFull;
            if (row.fileSizeLimit > 0)
                nearlyFull = std::make_unique<FileSizeLimit> (row.fileSizeLimit);
            result = SaveJob (saveRig).exportFile (target, NormalizeMode::off);
        }

        EXPECT_FALSE (result.saved);
        // The clip's path is expected when the tool cannot read the clip, the temporary folder's
        // when the new sound failed there, and the target's otherwise.
        const auto named = row.namesTheClip ? clip.getFullPathName()
                         : row.soundIsTemporary ? temporary.get().getFullPathName() : target.getFullPathName();
        EXPECT_TRUE (result.errorText.contains (named)) << result.errorText;
        EXPECT_TRUE (result.errorText.contains (row.cause)) << result.errorText;
        EXPECT_FALSE (result.errorText.contains ("/proc/")) << result.errorText;
        EXPECT_FALSE (result.errorText.contains ("file:/")) << result.errorText;
        // A failed save leaves no partial file under the target's name.
        EXPECT_FALSE (target.exists());
        player.close();
    }
}
