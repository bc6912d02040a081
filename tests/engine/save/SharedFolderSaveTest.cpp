// A save into a folder that other users may write (a group share without the
// sticky bit): whatever another member does to the folder's entries while the
// save runs, the save never writes through his links, never changes the
// user's other files, and never reports a link or a stranger's file as saved.
#include "SaveTestSupport.h"

#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace save_testing;

namespace
{
    /** Another member of the folder's group, acting between the save's steps:
        every hidden entry the save makes is replaced by a link to the user's
        own files (a file by a link to a file, a folder by a link to a folder
        holding files under the names the save uses). */
    struct OtherUser
    {
        juce::File folder, victim, victimFolder;
        std::set<juce::String> touched;
        int moved = 0;

        void strike()
        {
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFilesAndDirectories))
            {
                const auto file = entry.getFile();
                const auto name = file.getFileName();
                if (! touched.insert (name).second)
                    continue;

                struct stat status {};
                if (::lstat (file.getFullPathName().toRawUTF8(), &status) != 0)
                    continue;

                const auto planted = folder.getChildFile (".planted");
                if (S_ISREG (status.st_mode))
                {
                    ::symlink (victim.getFullPathName().toRawUTF8(), planted.getFullPathName().toRawUTF8());
                }
                else if (S_ISDIR (status.st_mode))
                {
                    const auto aside = ".moved-" + juce::String (moved++);
                    touched.insert (aside);
                    ::rename (file.getFullPathName().toRawUTF8(), folder.getChildFile (aside).getFullPathName().toRawUTF8());
                    ::symlink (victimFolder.getFullPathName().toRawUTF8(), planted.getFullPathName().toRawUTF8());
                }
                ::rename (planted.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8());
            }
        }
    };
}

TEST (SharedFolderSave, LinksPlantedWhileSavingReachNothingOfTheUsers)
{
    struct Row { const char* what; bool video; const char* destination; Trim trim; NormalizeMode mode; };
    const std::vector<Row> rows {
        { "sound as rendered",  false, "out.wav", { 0.5, 1.5 }, NormalizeMode::off },
        { "sound normalised",   false, "out.wav", { 0.5, 1.5 }, NormalizeMode::fullScale },
        { "video, new sound",   true,  "out.mov", { 0.5, 1.5 }, NormalizeMode::off },
        { "video as it is",     true,  "out.mov", { 0.0, -1.0 }, NormalizeMode::off },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        testing_support::TempFolder shared, own;
        ::chmod (shared.get().getFullPathName().toRawUTF8(), 0770);

        const auto victim = own.child ("precious.txt");
        victim.replaceWithText ("the user's own file");
        ::chmod (victim.getFullPathName().toRawUTF8(), 0600);
        const auto victimFolder = own.child ("letters");
        victimFolder.createDirectory();
        for (const auto* name : { "out.wav", "out.mov", "temp.wav" })
            victimFolder.getChildFile (name).replaceWithText ("a letter");

        const auto destination = shared.child (row.destination);
        destination.replaceWithText ("the file the user had before");

        OtherUser other { shared.get(), victim, victimFolder };
        SaveHooks hooks;
        hooks.progress = [&other] (double) { other.strike(); };

        Rig rig;
        IMediaPlayer& player = row.video ? (IMediaPlayer&) rig.video : (IMediaPlayer&) rig.audio;
        rig.open (player, fixture (row.video ? "video_h264_aac.mov" : "audio_48k.wav"));
        if (row.trim.end > 0.0)
        {
            player.setTrimStart (row.trim.start);
            player.setTrimEnd (row.trim.end);
        }

        const auto result = SaveJob (rig.forPlayer (player), hooks).exportFile (destination, row.mode);
        player.close();

        struct stat victimStatus {};
        ASSERT_EQ (::lstat (victim.getFullPathName().toRawUTF8(), &victimStatus), 0);
        EXPECT_EQ (victim.loadFileAsString(), "the user's own file");
        EXPECT_EQ (victimStatus.st_mode & 0777, 0600u);
        for (const auto* name : { "out.wav", "out.mov", "temp.wav" })
            EXPECT_EQ (victimFolder.getChildFile (name).loadFileAsString(), "a letter") << name;
        EXPECT_EQ (victimFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 3);

        if (result.saved)
        {
            EXPECT_FALSE (destination.isSymbolicLink());
            EXPECT_NE (destination.loadFileAsString(), "the file the user had before");
            EXPECT_GT (destination.getSize(), 1000);
        }
        else
        {
            EXPECT_TRUE (result.errorText.isNotEmpty());
            EXPECT_EQ (destination.loadFileAsString(), "the file the user had before");
        }
    }
}
