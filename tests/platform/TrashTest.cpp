/*
 * Tests a freedesktop-style home trash. A file moves into Trash/files and gets a matching
 * .trashinfo in Trash/info, and the tests cover path encoding, name clashes and shortening, the
 * copy fallback across file systems, files saved over mid-move, and recovery after a kill. Each
 * test first points XDG_DATA_HOME at a temporary folder with DataHome, so the trash sits under
 * that folder. CopyRoad sets the global Trash::copySeams() for its scope: it can force the copy
 * road and add calls between copy blocks or after each CopyStep. It resets every seam when it
 * ends. Death tests run the move in a child and SIGKILL it there, so the parent can check what is
 * left on disk.
 */
#include "platform/Trash.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using testing_support::TempFolder;

namespace
{
    /** Points XDG_DATA_HOME at a folder for the scope. */
    class DataHome
    {
    public:
        // Saves the current XDG_DATA_HOME before overwriting it. A variable that was set but empty
        // is restored as unset, because an empty previous stands for both cases.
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

    /** Sends moves down the copy road (as across file systems) for the scope,
        with a call between the copy's blocks and one after each later step. */
    class CopyRoad
    {
    public:
        // The seams are one global set, so only one CopyRoad should live at a time. forced sends
        // even same-device moves down the copy road. betweenBlocks runs between blocks of the
        // copy, and afterStep runs after each later CopyStep.
        explicit CopyRoad (bool forced, std::function<void()> betweenBlocks = {},
                           std::function<void (Trash::CopyStep)> afterStep = {})
        {
            Trash::copySeams().copyInsteadOfRename = forced;
            Trash::copySeams().betweenBlocks = std::move (betweenBlocks);
            Trash::copySeams().afterStep = std::move (afterStep);
        }
        // Resets every seam to its default, so later tests take the plain rename again.
        ~CopyRoad()     { Trash::copySeams() = {}; }
    };

    /** A folder on a RAM file system, another device than the temporary folder. */
    class RamFolder
    {
    public:
        // The folder is made inside /dev/shm. The tests that depend on it being another device
        // check st_dev with deviceOf first, rather than assuming it.
        RamFolder() : folder (testing_support::makeOwnFolderIn (juce::File ("/dev/shm"), "corvela-trash-test"))
        {
        }
        ~RamFolder()    { folder.deleteRecursively(); }

        const juce::File& get() const   { return folder; }

    private:
        juce::File folder;
    };

    // The full path as a std::string, handed to the POSIX calls unchanged so that names that are
    // not UTF-8 reach the file system byte for byte.
    std::string bytesOf (const juce::File& file)
    {
        return file.getFullPathName().toStdString();
    }

    // On a failed stat the EXPECT records the failure and 0 is returned, so a later device
    // comparison still runs.
    dev_t deviceOf (const juce::File& file)
    {
        struct stat status {};
        EXPECT_EQ (::stat (bytesOf (file).c_str(), &status), 0) << file.getFullPathName();
        return status.st_dev;
    }

    /** Writes the file by its bytes with exactly this mode, whatever the umask. */
    void writeBytes (const std::string& path, const std::string& contents, mode_t mode = 0644)
    {
        // Creating with 0600 and then fchmod to the mode gives exactly that mode, whatever the
        // umask. O_TRUNC rewrites an existing file. The ASSERT returns from this function only,
        // not from the test.
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE (fd, 0) << path;
        EXPECT_EQ (::write (fd, contents.data(), contents.size()), (ssize_t) contents.size());
        EXPECT_EQ (::fchmod (fd, mode), 0);
        ::close (fd);
    }

    std::string readBytes (const std::string& path)
    {
        std::string contents;
        const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
        // A file that cannot be opened reads as the text "<missing>". Tests compare against that
        // text for files that should be gone, so a file holding exactly those bytes would look
        // missing.
        if (fd < 0)
            return "<missing>";
        char buffer[4096];
        for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
            contents.append (buffer, (size_t) got);
        ::close (fd);
        return contents;
    }

    /** The names in a folder, hidden ones too, as bytes. */
    std::vector<std::string> entriesOf (const std::string& folder)
    {
        std::vector<std::string> names;
        // A folder that is absent or cannot be read gives the same empty list as an empty folder.
        // Sorting makes comparisons independent of readdir order.
        if (DIR* dir = ::opendir (folder.c_str()))
        {
            while (const dirent* entry = ::readdir (dir))
                if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                    names.emplace_back (entry->d_name);
            ::closedir (dir);
        }
        std::sort (names.begin(), names.end());
        return names;
    }

    // Reads at most four bytes from offset 0. If open fails, pread on -1 fails, got is negative,
    // and the result is empty.
    std::string headOf (const std::string& path)
    {
        char head[4] = {};
        const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
        const auto got = ::pread (fd, head, sizeof (head), 0);
        ::close (fd);
        return std::string (head, got > 0 ? (size_t) got : 0);
    }

    void setModifiedAnHourAgo (const std::string& path)
    {
        // UTIME_OMIT leaves the access time alone, and the modification time goes one hour back. A
        // copy that kept the time then differs visibly from one stamped now: a clock at 1000000 s
        // gives 996400 s.
        struct timespec times[2] = { { 0, UTIME_OMIT }, { std::time (nullptr) - 3600, 0 } };
        ASSERT_EQ (::utimensat (AT_FDCWD, path.c_str(), times, 0), 0);
    }

    // The first line must be the [Trash Info] header. Each line is split at its first '=', so a
    // value that itself contains '=' stays whole. Lines without '=' are skipped.
    juce::StringPairArray readInfo (const std::string& infoFile)
    {
        juce::StringPairArray values;
        juce::StringArray lines;
        lines.addLines (juce::String (readBytes (infoFile)));
        EXPECT_EQ (lines[0], "[Trash Info]") << infoFile;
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
    const auto clip = media.child ("my clip 100%.mov");
    writeBytes (bytesOf (clip), "picture");

    juce::String error;
    ASSERT_EQ (Trash::moveToTrash (clip, error), Trash::Result::moved) << error;

    EXPECT_FALSE (clip.exists());
    // XDG_DATA_HOME is the home folder here, so the trash is its Trash child.
    const auto trash = bytesOf (home.get()) + "/Trash";
    EXPECT_EQ (readBytes (trash + "/files/my clip 100%.mov"), "picture");
    EXPECT_EQ (entriesOf (trash + "/files"), std::vector<std::string> { "my clip 100%.mov" });

    const auto info = readInfo (trash + "/info/my clip 100%.mov.trashinfo");
    EXPECT_EQ (info["Path"].toStdString(), Trash::encodePath (bytesOf (clip)));
    // The space becomes %20 and the percent sign %25, so a literal "100%" cannot be read back as
    // an escape.
    EXPECT_TRUE (info["Path"].endsWith ("/my%20clip%20100%25.mov"));
    EXPECT_TRUE (juce::Time::fromISO8601 (info["DeletionDate"]).toMilliseconds() > 0) << info["DeletionDate"];

    struct stat status {};
    ASSERT_EQ (::stat ((trash + "/info").c_str(), &status), 0);
    // The info folder, which names every trashed path, must be private to the user.
    EXPECT_EQ (status.st_mode & 0777, 0700u);
}

TEST (Trash, encodingKeepsSlashesAndEscapesEverythingElseByteForByte)
{
    // Only the slash and unreserved characters such as _ - . ~ survive. Every other byte becomes
    // %XX with uppercase hex.
    EXPECT_EQ (Trash::encodePath ("/a b/c#d?e/f_g-h.i~j"), "/a%20b/c%23d%3Fe/f_g-h.i~j");
    EXPECT_EQ (Trash::encodePath ("/\xe6\x97\xa5.mov"), "/%E6%97%A5.mov");
    // Encoding works per byte and does not check UTF-8: the lone 0xE9 byte and the newline are
    // escaped like any other byte.
    EXPECT_EQ (Trash::encodePath ("/caf\xe9\n.mov"), "/caf%E9%0A.mov");
}

TEST (Trash, namesAreBytesNumberedOnAClashAndShortenedToFitKeepingTheirExtension)
{
    TempFolder home, media;
    DataHome dataHome (home.get());
    const auto trash = bytesOf (home.get()) + "/Trash";

    // The name and its info file must both fit the usual 255-byte limit, and the info name adds 10
    // bytes for ".trashinfo". The trash name is therefore cut to 245 bytes: 241 a's plus ".mov"
    // makes 245, and 245 + 10 = 255.
    const std::string longStem (246, 'a');                  // 250 bytes with ".mov"
    std::string sun;                                        // 82 three-byte characters
    for (int i = 0; i < 82; ++i)
        sun += "\xe6\x97\xa5";

    // The same name trashed from folders one and two forces a clash. Each file holds its expected
    // trash name, so the test can tell which file landed where.
    struct Row { const char* folder; std::string name, inTrash; };
    // The clash number goes before the last extension only (archive.tar(2).gz), or at the end when
    // the only dot leads a hidden name. The shortened clash is 238 + 3 for "(2)" + 4 = 245 bytes.
    // The 246-byte run of three-byte characters would split a character at 241 bytes, so it is cut
    // to 240, which is 80 whole characters.
    const Row rows[] = {
        { "one", "caf\xe9.mov", "caf\xe9.mov" },                        // not UTF-8
        { "two", "caf\xe9.mov", "caf\xe9(2).mov" },                     // its clash keeps the extension
        { "one", "two\nlines.mov", "two\nlines.mov" },
        { "one", ".hidden", ".hidden" },
        { "two", ".hidden", ".hidden(2)" },
        { "one", "archive.tar.gz", "archive.tar.gz" },
        { "two", "archive.tar.gz", "archive.tar(2).gz" },
        { "one", longStem + ".mov", std::string (241, 'a') + ".mov" }, // room for ".trashinfo"
        { "two", longStem + ".mov", std::string (238, 'a') + "(2).mov" },
        { "one", sun + ".mov", sun.substr (0, 240) + ".mov" },          // never half a character
    };

    for (const auto& row : rows)
    {
        const auto folder = bytesOf (media.get()) + "/" + row.folder;
        ::mkdir (folder.c_str(), 0700);
        const auto path = folder + "/" + row.name;
        writeBytes (path, row.inTrash);

        juce::String error;
        ASSERT_EQ (Trash::moveToTrash (path, error), Trash::Result::moved) << row.inTrash << ": " << error;
        EXPECT_EQ (readBytes (path), "<missing>") << row.inTrash;
        EXPECT_EQ (readBytes (trash + "/files/" + row.inTrash), row.inTrash);

        const auto info = trash + "/info/" + row.inTrash + ".trashinfo";
        EXPECT_EQ (readInfo (info)["Path"].toStdString(), Trash::encodePath (path)) << row.inTrash;
        const auto infoText = readBytes (info);
        // Three newlines means the header, Path and DeletionDate lines only. A newline in the name
        // must be escaped in Path, not break the line.
        EXPECT_EQ (std::count (infoText.begin(), infoText.end(), '\n'), 3) << row.inTrash;
    }
    // Every row, clashes included, left a distinct entry in files.
    EXPECT_EQ (entriesOf (trash + "/files").size(), std::size (rows));
}

TEST (Trash, aCopyKeepsTheFilesPermissionsAndTime)
{
    TempFolder home, media;
    DataHome dataHome (home.get());
    RamFolder ram;
    ASSERT_NE (deviceOf (ram.get()), deviceOf (home.get())) << "the test needs /dev/shm on another file system";

    struct Row { const char* name; mode_t mode; bool acrossRealDevices; };
    const Row rows[] = {
        { "private.mov", 0600, false }, { "group.mov", 0640, false }, { "script.sh", 0755, false },
        { "readonly.mov", 0444, false }, { "far-private.mov", 0600, true },
    };

    for (const auto& row : rows)
    {
        const auto path = bytesOf (row.acrossRealDevices ? ram.get() : media.get()) + "/" + row.name;
        writeBytes (path, row.name, row.mode);
        setModifiedAnHourAgo (path);
        struct stat original {};
        ASSERT_EQ (::stat (path.c_str(), &original), 0);

        // Same-device rows force the copy road. The /dev/shm row takes it without forcing, because
        // rename fails across devices.
        const CopyRoad road (! row.acrossRealDevices);
        juce::String error;
        ASSERT_EQ (Trash::moveToTrash (path, error), Trash::Result::moved) << row.name << ": " << error;

        const auto trashed = bytesOf (home.get()) + "/Trash/files/" + row.name;
        struct stat copy {};
        ASSERT_EQ (::stat (trashed.c_str(), &copy), 0) << row.name;
        // 07777 also compares the set-id and sticky bits, not only the rwx bits.
        EXPECT_EQ (copy.st_mode & 07777, row.mode) << row.name;
        EXPECT_EQ (copy.st_mtim.tv_sec, original.st_mtim.tv_sec) << row.name;
        EXPECT_EQ (readBytes (trashed), row.name);
        EXPECT_EQ (readBytes (path), "<missing>") << row.name;
    }
}

TEST (Trash, aFileOnAnotherFileSystemIsCopiedWholeThenRemoved)
{
    TempFolder home;
    DataHome dataHome (home.get());
    RamFolder ram;
    ASSERT_NE (deviceOf (ram.get()), deviceOf (home.get())) << "the test needs /dev/shm on another file system";

    // More than one block of the copy, not a whole number of them.
    std::string bytes (17 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char) (i * 31);
    const auto clip = bytesOf (ram.get()) + "/far.mov";
    writeBytes (clip, bytes);

    juce::String error;
    EXPECT_EQ (Trash::moveToTrash (clip, error), Trash::Result::moved) << error;
    EXPECT_EQ (readBytes (clip), "<missing>");
    // Comparing with == inside EXPECT_TRUE keeps 17 MiB out of the failure message.
    EXPECT_TRUE (readBytes (bytesOf (home.get()) + "/Trash/files/far.mov") == bytes);
    EXPECT_EQ (entriesOf (bytesOf (home.get()) + "/Trash/files"), std::vector<std::string> { "far.mov" });
}

TEST (Trash, aFileSavedOverWhileItIsCopiedIsKeptAndTheCopyDropped)
{
    RamFolder ram;
    const auto saveOver = [] (const std::string& path)
    {
        writeBytes (path + ".saving", "the newer version");
        ASSERT_EQ (::rename ((path + ".saving").c_str(), path.c_str()), 0);
    };
    const auto rewriteInPlace = [] (const std::string& path)
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        EXPECT_EQ (::write (fd, "the newer version", 17), 17);
        ::close (fd);
    };
    // "new version" has the same 11 bytes as "old version", so the file's size alone does not
    // reveal the change. Its time was set an hour back, so the write changes it.
    const auto rewriteSameSize = [] (const std::string& path)
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        EXPECT_EQ (::write (fd, "new version", 11), 11);
        ::close (fd);
    };

    struct Row { const char* what; std::function<void (const std::string&)> change; const char* kept; bool acrossRealDevices; };
    const Row rows[] = {
        { "saved over by a rename", saveOver, "the newer version", false },
        { "written over in place", rewriteInPlace, "the newer version", false },
        { "written over in place at its size", rewriteSameSize, "new version", false },
        { "saved over by a rename, across file systems", saveOver, "the newer version", true },
    };

    for (const auto& row : rows)
    {
        TempFolder home, media;
        DataHome dataHome (home.get());
        if (row.acrossRealDevices)
        {
            ASSERT_NE (deviceOf (ram.get()), deviceOf (home.get())) << "the test needs /dev/shm on another file system";
        }

        const auto path = bytesOf (row.acrossRealDevices ? ram.get() : media.get()) + "/clip.mov";
        writeBytes (path, "old version");
        setModifiedAnHourAgo (path);

        bool changed = false;
        // std::exchange makes the change happen once, at the first gap between copy blocks,
        // however many blocks follow.
        const CopyRoad road (! row.acrossRealDevices, [&]
        {
            if (! std::exchange (changed, true))
                row.change (path);
        });

        juce::String error;
        // A source that changed during the copy fails the move. The changed file stays under its
        // name, and the partial copy and its info file are both dropped.
        EXPECT_EQ (Trash::moveToTrash (path, error), Trash::Result::failed) << row.what;
        EXPECT_TRUE (changed) << row.what;
        EXPECT_FALSE (error.isEmpty()) << row.what;
        EXPECT_EQ (readBytes (path), row.kept) << row.what;

        const auto trash = bytesOf (home.get()) + "/Trash";
        EXPECT_EQ (entriesOf (trash + "/files"), std::vector<std::string>()) << row.what;
        EXPECT_EQ (entriesOf (trash + "/info"), std::vector<std::string>()) << row.what;
        ::unlink (path.c_str());
    }
}

TEST (Trash, aVersionSavedOverTheOriginalJustBeforeItIsRemovedIsKept)
{
    RamFolder ram;

    for (const bool acrossRealDevices : { false, true })
    {
        SCOPED_TRACE (acrossRealDevices ? "across file systems" : "copy road forced");
        TempFolder home, media;
        DataHome dataHome (home.get());
        if (acrossRealDevices)
        {
            ASSERT_NE (deviceOf (ram.get()), deviceOf (home.get())) << "the test needs /dev/shm on another file system";
        }

        const auto folder = bytesOf (acrossRealDevices ? ram.get() : media.get()) + "/clips";
        ASSERT_EQ (::mkdir (folder.c_str(), 0700), 0);
        const auto path = folder + "/clip.mov";
        writeBytes (path, "old version");

        // Saved as editors save: a new file renamed over the name.
        bool saved = false;
        // The hook fires once, at originalSetAside, and saves a new file over the name the way
        // editors do. The ASSERT there returns from the lambda only.
        const CopyRoad road (! acrossRealDevices, {}, [&] (Trash::CopyStep step)
        {
            if (step != Trash::CopyStep::originalSetAside || std::exchange (saved, true))
                return;
            writeBytes (path + ".saving", "the newer version");
            ASSERT_EQ (::rename ((path + ".saving").c_str(), path.c_str()), 0);
        });

        juce::String error;
        EXPECT_EQ (Trash::moveToTrash (path, error), Trash::Result::moved) << error;

        EXPECT_TRUE (saved);
        // The newer save stays in place while the trash receives the old version that was set
        // aside, so neither is lost.
        EXPECT_EQ (readBytes (path), "the newer version");
        EXPECT_EQ (entriesOf (folder), std::vector<std::string> { "clip.mov" });
        const auto trash = bytesOf (home.get()) + "/Trash";
        EXPECT_EQ (readBytes (trash + "/files/clip.mov"), "old version");
        EXPECT_EQ (entriesOf (trash + "/files"), std::vector<std::string> { "clip.mov" });
        EXPECT_EQ (entriesOf (trash + "/info"), std::vector<std::string> { "clip.mov.trashinfo" });
    }
}

TEST (TrashDeathTest, aMoveKilledHalfWayLeavesNothingTheNextMoveDoesNotRemove)
{
    TempFolder home, media;
    DataHome dataHome (home.get());
    const auto trash = bytesOf (home.get()) + "/Trash";

    // 600 MB that take no room: the kill comes after the first block.
    const auto big = bytesOf (media.get()) + "/big.mov";
    writeBytes (big, "head");
    // The file is sparse, so 600 MiB take almost no disk. The copy's first betweenBlocks call
    // kills the child long before the end.
    ASSERT_EQ (::truncate (big.c_str(), 600 * 1024 * 1024), 0);

    EXPECT_EXIT ({
        const CopyRoad road (true, [] { ::raise (SIGKILL); });
        juce::String error;
        Trash::moveToTrash (big, error);
        std::_Exit (0);
    }, ::testing::KilledBySignal (SIGKILL), "");

    // What the kill left: a partial copy and an info file that points at nothing.
    ASSERT_EQ (entriesOf (trash + "/files").size(), 1u);
    ASSERT_EQ (entriesOf (trash + "/info"), std::vector<std::string> { "big.mov.trashinfo" });
    // The kill came before the original was touched, so it is still whole at full size.
    EXPECT_EQ (juce::File (juce::String (big)).getSize(), 600 * 1024 * 1024);

    const auto small = bytesOf (media.get()) + "/small.mov";
    writeBytes (small, "small");
    juce::String error;
    ASSERT_EQ (Trash::moveToTrash (small, error), Trash::Result::moved) << error;
    // The next move clears the partial copy and its orphan info file, leaving only the new entry.
    EXPECT_EQ (entriesOf (trash + "/files"), std::vector<std::string> { "small.mov" });
    EXPECT_EQ (entriesOf (trash + "/info"), std::vector<std::string> { "small.mov.trashinfo" });

    // The big file is whole where it was, and its name is free again.
    EXPECT_EQ (juce::File (juce::String (big)).getSize(), 600 * 1024 * 1024);
    EXPECT_EQ (headOf (big), "head");
    // The cleanup also freed the name, so big.mov goes in unnumbered.
    ASSERT_EQ (Trash::moveToTrash (big, error), Trash::Result::moved) << error;
    EXPECT_TRUE (juce::File (juce::String (trash + "/info/big.mov.trashinfo")).existsAsFile());
}

// Before the original is removed, an interrupted move is undone: the original stays and the trash
// is emptied. After removal the move is finished. When a newer version was saved under the name in
// between, the newer one stays and the set-aside original goes to the trash.
TEST (TrashDeathTest, aMoveKilledAtAnyStepIsFinishedOrUndoneAtTheNextStart)
{
    using Step = Trash::CopyStep;
    constexpr int duringTheCopy = -1;

    // More than one block of the copy, so that a kill can come between two.
    std::string original (9 * 1024 * 1024, 'o');
    original.replace (0, 8, "original");
    const std::string newer = "a newer version saved under the name";
    const std::string missing = "<missing>";

    struct Row
    {
        const char* killed;
        int step;                   // a Step, or duringTheCopy
        bool newerSavedMeanwhile;   // between the kill and the next start
        // A reference to one of the strings above, which outlive the table.
        const std::string& atItsName;
        bool inTrash;
    };
    const Row rows[] = {
        { "during the copy", duringTheCopy, false, original, false },
        { "with the copy written", (int) Step::copyWritten, false, original, false },
        { "with the original set aside", (int) Step::originalSetAside, false, original, false },
        { "with the original removed", (int) Step::originalRemoved, false, missing, true },
        { "with the copy written, a newer version saved", (int) Step::copyWritten, true, newer, true },
        { "with the original set aside, a newer version saved", (int) Step::originalSetAside, true, newer, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.killed);
        TempFolder home, media;
        DataHome dataHome (home.get());
        const auto trash = bytesOf (home.get()) + "/Trash";
        const auto folder = bytesOf (media.get()) + "/clips";
        ASSERT_EQ (::mkdir (folder.c_str(), 0700), 0);
        const auto path = folder + "/clip.mov";
        writeBytes (path, original);

        EXPECT_EXIT ({
            const CopyRoad road (true,
                                 [&row] { if (row.step == duringTheCopy) ::raise (SIGKILL); },
                                 [&row] (Step step) { if ((int) step == row.step) ::raise (SIGKILL); });
            juce::String error;
            Trash::moveToTrash (path, error);
            std::_Exit (0);
        }, ::testing::KilledBySignal (SIGKILL), "");

        if (row.newerSavedMeanwhile)
        {
            writeBytes (path + ".saving", newer);
            ASSERT_EQ (::rename ((path + ".saving").c_str(), path.c_str()), 0);
        }

        // Called as the program would call it at its next start, after the child died at the
        // chosen point.
        Trash::finishInterruptedMoves();

        // The whole 9 MiB is compared quietly, and only its first bytes are printed on failure.
        EXPECT_TRUE (readBytes (path) == row.atItsName) << headOf (path);
        EXPECT_EQ (entriesOf (folder), row.atItsName == missing ? std::vector<std::string>() : std::vector<std::string> { "clip.mov" });
        if (row.inTrash)
        {
            EXPECT_TRUE (readBytes (trash + "/files/clip.mov") == original);
            EXPECT_EQ (entriesOf (trash + "/files"), std::vector<std::string> { "clip.mov" });
            EXPECT_EQ (entriesOf (trash + "/info"), std::vector<std::string> { "clip.mov.trashinfo" });
        }
        else
        {
            EXPECT_EQ (entriesOf (trash + "/files"), std::vector<std::string>());
            EXPECT_EQ (entriesOf (trash + "/info"), std::vector<std::string>());
        }
    }
}

TEST (Trash, whatCannotBeMovedStaysAndLeavesNothingInTheTrash)
{
    TempFolder home, media;

    juce::String error;
    {
        DataHome dataHome (home.get());
        // A path that does not exist reports missing rather than failed.
        EXPECT_EQ (Trash::moveToTrash (media.child ("gone.mov"), error), Trash::Result::missing);

        const auto folder = media.child ("a folder");
        ASSERT_TRUE (folder.createDirectory());
        // Folders are refused, and no info file may be left behind for them.
        EXPECT_EQ (Trash::moveToTrash (folder, error), Trash::Result::failed);
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (home.child ("Trash/info").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // A trash that cannot be made: its place is taken by a file, or by a link to nowhere.
    for (const auto* blocker : { "file", "dangling link" })
    {
        const auto blocked = home.child (blocker);
        if (juce::String (blocker) == "file")
            writeBytes (bytesOf (blocked), "not a folder");
        else
            ASSERT_EQ (::symlink ("/nonexistent/corvela", bytesOf (blocked).c_str()), 0);

        // The data home lies under a plain file or a dangling link, so the Trash folder cannot be
        // created. The move must fail and leave the clip in place.
        DataHome dataHome (blocked.getChildFile ("share"));
        const auto clip = bytesOf (media.get()) + "/kept.mov";
        writeBytes (clip, "kept");
        error.clear();
        EXPECT_EQ (Trash::moveToTrash (clip, error), Trash::Result::failed) << blocker;
        EXPECT_TRUE (error.contains ("trash")) << error;
        EXPECT_EQ (readBytes (clip), "kept") << blocker;
    }
}

TEST (Trash, aTrashThatIsALinkElsewhereTakesTheFileThere)
{
    TempFolder home, elsewhere, media;
    DataHome dataHome (home.get());
    // Home/Trash is a link to an existing folder, and the move follows it, creating files and info
    // there.
    ASSERT_EQ (::symlink (bytesOf (elsewhere.get()).c_str(), (bytesOf (home.get()) + "/Trash").c_str()), 0);

    const auto clip = bytesOf (media.get()) + "/linked.mov";
    writeBytes (clip, "linked");
    juce::String error;
    ASSERT_EQ (Trash::moveToTrash (clip, error), Trash::Result::moved) << error;
    EXPECT_EQ (readBytes (bytesOf (elsewhere.get()) + "/files/linked.mov"), "linked");
    EXPECT_TRUE (elsewhere.child ("info/linked.mov.trashinfo").existsAsFile());
}

TEST (TrashDeathTest, aReadOnlyTrashFailsCleanlyAndKeepsTheFile)
{
    TempFolder home, media;
    const auto trash = bytesOf (home.get()) + "/Trash";
    for (const auto* folder : { "", "/files", "/info" })
        ASSERT_EQ (::mkdir ((trash + folder).c_str(), 0755), 0);
    // Read-only files and info folders inside a trash the move cannot create again.
    ASSERT_EQ (::chmod ((trash + "/files").c_str(), 0555), 0);
    ASSERT_EQ (::chmod ((trash + "/info").c_str(), 0555), 0);
    ASSERT_EQ (::chmod (bytesOf (home.get()).c_str(), 0755), 0);
    // The media folder 0777 and the clip 0666 let the unprivileged child remove the clip, so only
    // the trash itself can stop the move.
    ASSERT_EQ (::chmod (bytesOf (media.get()).c_str(), 0777), 0);
    const auto clip = bytesOf (media.get()) + "/kept.mov";
    writeBytes (clip, "kept", 0666);

    // In a child: the superuser writes anywhere, so it becomes nobody first.
    EXPECT_EXIT ({
        if (::geteuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
            std::_Exit (10);
        ::setenv ("XDG_DATA_HOME", bytesOf (home.get()).c_str(), 1);
        juce::String error;
        if (Trash::moveToTrash (clip, error) != Trash::Result::failed)
            std::_Exit (11);
        if (! error.contains ("Permission denied") || ! error.contains ("Trash"))
            std::_Exit (12);
        std::_Exit (readBytes (clip) == "kept" ? 0 : 13);
    }, ::testing::ExitedWithCode (0), "");

    // The parent checks afterwards that the failed move wrote nothing into either folder.
    EXPECT_EQ (entriesOf (trash + "/files"), std::vector<std::string>());
    EXPECT_EQ (entriesOf (trash + "/info"), std::vector<std::string>());
}

TEST (Trash, withoutXdgDataHomeTheHomeTrashIsUnderTheHomeFolder)
{
    const char* old = std::getenv ("XDG_DATA_HOME");
    const juce::String previous = old != nullptr ? old : "";
    ::setenv ("XDG_DATA_HOME", "relative/ignored", 1);
    const char* home = std::getenv ("HOME");
    ASSERT_NE (home, nullptr);
    EXPECT_EQ (Trash::getHomeTrash(), juce::File (home).getChildFile (".local/share/Trash"));
    // An old empty value is restored as unset, the same way DataHome does it.
    if (previous.isEmpty())
        ::unsetenv ("XDG_DATA_HOME");
    else
        ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
}
