#include "platform/Trash.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using testing_support::TempFolder;

namespace
{
    /** Points XDG_DATA_HOME at a folder for the scope. */
    class DataHome
    {
    public:
        explicit DataHome (const juce::File& folder)
        {
            if (const char* old = std::getenv ("XDG_DATA_HOME"))
                previous = old;
            ::setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
        ~DataHome()
        {
            if (previous.isEmpty())
                ::unsetenv ("XDG_DATA_HOME");
            else
                ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        }

    private:
        juce::String previous;
    };

    juce::File makeFile (const juce::File& file, const juce::String& contents)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (contents));
        return file;
    }

    juce::StringPairArray readInfo (const juce::File& infoFile)
    {
        juce::StringPairArray values;
        juce::StringArray lines;
        lines.addLines (infoFile.loadFileAsString());
        EXPECT_EQ (lines[0], "[Trash Info]");
        for (const auto& line : lines)
            if (line.contains ("="))
                values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
        return values;
    }
}

TEST (Trash, aFileGoesToFilesWithItsInfoRecordingWhereItCameFrom)
{
    TempFolder home, media;
    DataHome dataHome (home.get());
    const auto clip = makeFile (media.child ("my clip 100%.mov"), "picture");

    juce::String error;
    ASSERT_EQ (Trash::moveToTrash (clip, error), Trash::Result::moved) << error;

    EXPECT_FALSE (clip.exists());
    const auto trash = home.child ("Trash");
    EXPECT_EQ (trash.getChildFile ("files/my clip 100%.mov").loadFileAsString(), "picture");

    const auto info = readInfo (trash.getChildFile ("info/my clip 100%.mov.trashinfo"));
    EXPECT_EQ (info["Path"], Trash::encodePath (clip.getFullPathName()));
    EXPECT_TRUE (info["Path"].endsWith ("/my%20clip%20100%25.mov"));
    EXPECT_TRUE (juce::Time::fromISO8601 (info["DeletionDate"]).toMilliseconds() > 0) << info["DeletionDate"];

    struct stat status {};
    ASSERT_EQ (::stat (trash.getChildFile ("info").getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0700u);
}

TEST (Trash, encodingKeepsSlashesAndEscapesEverythingElseByteForByte)
{
    EXPECT_EQ (Trash::encodePath ("/a b/c#d?e/f_g-h.i~j"), "/a%20b/c%23d%3Fe/f_g-h.i~j");
    EXPECT_EQ (Trash::encodePath (juce::String::fromUTF8 ("/\xe6\x97\xa5.mov")), "/%E6%97%A5.mov");
}

TEST (Trash, sameNamesFromOtherFoldersGetNumberedNames)
{
    TempFolder home, media;
    DataHome dataHome (home.get());

    juce::String error;
    for (const auto* folder : { "one", "two", "three" })
        ASSERT_EQ (Trash::moveToTrash (makeFile (media.child (folder).getChildFile ("clip.mov"), folder), error),
                   Trash::Result::moved) << error;

    const auto files = home.child ("Trash/files");
    EXPECT_EQ (files.getChildFile ("clip.mov").loadFileAsString(), "one");
    EXPECT_EQ (files.getChildFile ("clip(2).mov").loadFileAsString(), "two");
    EXPECT_EQ (files.getChildFile ("clip(3).mov").loadFileAsString(), "three");
    EXPECT_TRUE (readInfo (home.child ("Trash/info/clip(3).mov.trashinfo"))["Path"].endsWith ("/three/clip.mov"));
}

TEST (Trash, aFileOnAnotherFileSystemIsCopiedWholeThenRemoved)
{
    const juce::File shm ("/dev/shm");
    ASSERT_TRUE (shm.isDirectory()) << "the test needs a RAM file system at /dev/shm";
    const auto folder = shm.getNonexistentChildFile ("corvela-trash-test", "");
    ASSERT_TRUE (folder.createDirectory());
    TempFolder home;
    DataHome dataHome (home.get());

    juce::MemoryBlock bytes (3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        static_cast<char*> (bytes.getData())[i] = (char) (i * 31);
    const auto clip = folder.getChildFile ("far.mov");
    ASSERT_TRUE (clip.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::String error;
    EXPECT_EQ (Trash::moveToTrash (clip, error), Trash::Result::moved) << error;
    EXPECT_FALSE (clip.exists());
    juce::MemoryBlock trashed;
    ASSERT_TRUE (home.child ("Trash/files/far.mov").loadFileAsData (trashed));
    EXPECT_EQ (trashed, bytes);
    folder.deleteRecursively();
}

TEST (Trash, whatCannotBeMovedStaysAndLeavesNothingInTheTrash)
{
    TempFolder home, media;

    juce::String error;
    {
        DataHome dataHome (home.get());
        EXPECT_EQ (Trash::moveToTrash (media.child ("gone.mov"), error), Trash::Result::missing);

        const auto folder = media.child ("a folder");
        ASSERT_TRUE (folder.createDirectory());
        EXPECT_EQ (Trash::moveToTrash (folder, error), Trash::Result::failed);
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (home.child ("Trash/info").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // A trash that cannot be made: its place is taken by a file.
    const auto blocked = makeFile (home.child ("blocked"), "not a folder");
    DataHome dataHome (blocked);
    const auto clip = makeFile (media.child ("kept.mov"), "kept");
    error.clear();
    EXPECT_EQ (Trash::moveToTrash (clip, error), Trash::Result::failed);
    EXPECT_FALSE (error.isEmpty());
    EXPECT_EQ (clip.loadFileAsString(), "kept");
}

TEST (Trash, withoutXdgDataHomeTheHomeTrashIsUnderTheHomeFolder)
{
    const char* old = std::getenv ("XDG_DATA_HOME");
    const juce::String previous = old != nullptr ? old : "";
    ::setenv ("XDG_DATA_HOME", "relative/ignored", 1);
    const char* home = std::getenv ("HOME");
    ASSERT_NE (home, nullptr);
    EXPECT_EQ (Trash::getHomeTrash(), juce::File (home).getChildFile (".local/share/Trash"));
    if (previous.isEmpty())
        ::unsetenv ("XDG_DATA_HOME");
    else
        ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
}
