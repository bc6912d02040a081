/*
 * Checks CameraFolderScanner against on-disk trees built in temporary folders: self-referencing
 * and root symlinks, FIFOs, very large and very deep folders. The scanner is given an injected
 * walk function that wraps findClips, so each test can count walks and see which thread runs them.
 * dispatchUntil pumps the message loop until the delivery callback has fired. A second test holds
 * findClips to the list that JUCE's recursive iterator gives for the same card. A third uses a
 * walk that spins until told to stop, to show how cancel, a new scan and destruction each end a
 * walk.
 */
#include "ui/browser/CameraFolderScanner.h"
#include "BrowserTestSupport.h"

#include <atomic>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace juce;
using namespace browser_testing;
using testing_support::TempFolder;

namespace
{
    // ASSERT_* in a void helper only returns from the helper; the calling test goes on, with the
    // failure recorded.
    void makeFile (const File& file)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.create());
    }

    void makeLink (const File& link, const String& target)
    {
        link.getParentDirectory().createDirectory();
        // The target is stored exactly as given, so a relative target such as "." resolves against
        // the link's own folder, not the working directory.
        ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    }

    void makeFifo (const File& file)
    {
        file.getParentDirectory().createDirectory();
        // A FIFO with owner read/write only. Opening it for reading blocks until a writer appears,
        // which is how a careless walk would hang.
        ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    }

    // Lets go of anything that opened a FIFO for reading, so that a failing
    // test ends instead of hanging in the scanner's destructor.
    void releaseFifoReaders (const Array<File>& fifos)
    {
        for (const auto& fifo : fifos)
        {
            // A non-blocking open for writing fails when nobody is reading and succeeds when a
            // reader is blocked in open. Closing at once then lets that reader's open return and
            // see end of file.
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
        }
    }

    // Comparing as a set ignores the order in which clips are found. The paths are relative to the
    // camera folder, so the checks don't depend on where the temporary folder lies.
    std::set<String> relativeNames (const Array<File>& clips, const File& folder)
    {
        std::set<String> names;
        for (const auto& clip : clips)
            names.insert (clip.getRelativePathFrom (folder));
        return names;
    }

    // Builds one folder name per level: 3 gives "d0/d1/d2/", and 0 gives the empty string, which
    // puts the clip in the camera folder itself.
    String nestedFolders (int depth)
    {
        String path;
        for (int i = 0; i < depth; ++i)
            path << "d" << i << "/";
        return path;
    }
}

TEST (CameraFolderScanner, TroublesomeFoldersEndWithinTheirBoundsOffTheMessageThread)
{
    // Default limits; the cases below read their maxDepth and maxEntries fields.
    const CameraFolderScanner::Limits defaults;

    struct Case
    {
        const char* what;
        std::function<void (const File& camera, Array<File>& fifos)> make;
        std::function<File (const File& camera)> folderToScan;
        CameraFolderScanner::Limits limits;
        std::function<void (const Array<File>& clips, const File& camera)> check;
    };

    const auto theCamera = [] (const File& camera) { return camera; };

    const Case cases[] = {
        { "two links to their own folder",
          [] (const File& c, Array<File>&)
          {
              makeFile (c.getChildFile ("DCIM/CLIP0001.MOV"));
              // Both links resolve to DCIM itself. Following either would reach the same clip
              // again as DCIM/a/CLIP0001.MOV, DCIM/a/b/CLIP0001.MOV and so on, but the check
              // allows only the direct path.
              makeLink (c.getChildFile ("DCIM/a"), ".");
              makeLink (c.getChildFile ("DCIM/b"), ".");
          },
          theCamera, defaults,
          [] (const Array<File>& clips, const File& c)
          {
              EXPECT_EQ (relativeNames (clips, c), (std::set<String> { "DCIM/CLIP0001.MOV" }));
          } },

        { "a link to the root folder",
          [] (const File& c, Array<File>&)
          {
              makeFile (c.getChildFile ("DCIM/CLIP0001.MOV"));
              // Nothing under "/" may be listed through the link; only the clip that really lies
              // in DCIM is expected.
              makeLink (c.getChildFile ("DCIM/everything"), "/");
          },
          theCamera, defaults,
          [] (const Array<File>& clips, const File& c)
          {
              EXPECT_EQ (relativeNames (clips, c), (std::set<String> { "DCIM/CLIP0001.MOV" }));
          } },

        { "the root folder itself",
          [] (const File&, Array<File>&) {},
          [] (const File&) { return File ("/"); }, defaults,
          [defaults] (const Array<File>& clips, const File&)
          {
              // Scanning "/" can give any number of clips. The case only requires that the walk
              // ends and stays under the entry bound.
              EXPECT_LT (clips.size(), defaults.maxEntries);
          } },

        { "a FIFO named like a clip, and a link to a clip",
          [] (const File& c, Array<File>& fifos)
          {
              makeFile (c.getChildFile ("DCIM/CLIP0001.MOV"));
              makeFifo (c.getChildFile ("DCIM/CLIP0002.MOV"));
              // CLIP0003 links to a regular file and is expected in the result. CLIP0004 links to
              // the FIFO, and like the FIFO itself it must be left out.
              makeLink (c.getChildFile ("DCIM/CLIP0003.MOV"), "CLIP0001.MOV");
              makeLink (c.getChildFile ("DCIM/CLIP0004.MOV"), "CLIP0002.MOV");
              fifos.add (c.getChildFile ("DCIM/CLIP0002.MOV"));
          },
          theCamera, defaults,
          [] (const Array<File>& clips, const File& c)
          {
              EXPECT_EQ (relativeNames (clips, c), (std::set<String> { "DCIM/CLIP0001.MOV", "DCIM/CLIP0003.MOV" }));
          } },

        { "a FIFO as the camera folder",
          [] (const File& c, Array<File>& fifos)
          {
              // The folder passed to the scanner is itself a FIFO, so the result must be empty,
              // and the walk must not block opening it.
              makeFifo (c.getChildFile ("card"));
              fifos.add (c.getChildFile ("card"));
          },
          [] (const File& c) { return c.getChildFile ("card"); }, defaults,
          [] (const Array<File>& clips, const File&)
          {
              EXPECT_TRUE (clips.isEmpty());
          } },

        { "10,000 clips",
          [] (const File& c, Array<File>&)
          {
              // paddedLeft gives five-digit names, so i = 42 makes "CLIP00042.MOV".
              for (int i = 0; i < 10000; ++i)
                  makeFile (c.getChildFile ("DCIM/100CAM/CLIP" + String (i).paddedLeft ('0', 5) + ".MOV"));
          },
          theCamera, defaults,
          [] (const Array<File>& clips, const File&)
          {
              EXPECT_EQ (clips.size(), 10000);
          } },

        { "10,000 clips over a bound of 1,000 entries",
          [] (const File& c, Array<File>&)
          {
              for (int i = 0; i < 10000; ++i)
                  makeFile (c.getChildFile ("DCIM/100CAM/CLIP" + String (i).paddedLeft ('0', 5) + ".MOV"));
          },
          theCamera, { defaults.maxDepth, 1000 },
          [] (const Array<File>& clips, const File&)
          {
              // Only bounds are checked, since how many of the entries are clips rather than
              // folders is not fixed here.
              EXPECT_GT (clips.size(), 0);
              EXPECT_LE (clips.size(), 1000);
          } },

        { "folders 50 deep, a clip in each",
          [] (const File& c, Array<File>&)
          {
              // This creates 51 clips, from CLIP.MOV in the camera folder down to the one under d0
              // to d49. Only the levels up to maxDepth are expected back.
              for (int depth = 0; depth <= 50; ++depth)
                  makeFile (c.getChildFile (nestedFolders (depth) + "CLIP.MOV"));
          },
          theCamera, defaults,
          [defaults] (const Array<File>& clips, const File& c)
          {
              std::set<String> expected;
              for (int depth = 0; depth <= defaults.maxDepth; ++depth)
                  expected.insert (nestedFolders (depth) + "CLIP.MOV");
              EXPECT_EQ (relativeNames (clips, c), expected);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder camera;
        Array<File> fifos;
        c.make (camera.get(), fifos);

        // The counters are atomic because the walk runs on a worker thread while the test reads
        // them on the message thread.
        std::atomic<int> walks { 0 }, walksOnMessageThread { 0 };
        std::optional<Array<File>> found;

        // The three arguments are the delivery callback, the limits and the walk. The walk counts
        // itself and records whether it ran on the message thread before handing off to the real
        // findClips.
        CameraFolderScanner scanner ([&found] (const Array<File>& clips) { found = clips; }, c.limits,
                                     [&] (const File& folder, const CameraFolderScanner::Limits& limits,
                                          const CameraFolderScanner::ShouldStop& shouldStop)
        {
            ++walks;
            if (MessageManager::getInstance()->isThisTheMessageThread())
                ++walksOnMessageThread;
            return CameraFolderScanner::findClips (folder, limits, shouldStop);
        });

        scanner.scan (c.folderToScan (camera.get()));
        // scan only starts the work, so the result is still pending when it returns.
        EXPECT_TRUE (scanner.isPending());

        // The message loop is pumped until the callback has stored a result, for at most 15
        // seconds per case.
        const bool ended = dispatchUntil ([&] { return found.has_value(); }, std::chrono::milliseconds (15000));
        // The readers are released whether or not the scan ended. If nothing is blocked on a FIFO,
        // the write open just fails and nothing changes.
        releaseFifoReaders (fifos);
        EXPECT_TRUE (ended);
        if (! ended)
            continue;   // the scanner's destructor cancels the walk

        EXPECT_FALSE (scanner.isPending());
        // Each scan must call the walk exactly once, and never on the message thread.
        EXPECT_EQ (walks.load(), 1);
        EXPECT_EQ (walksOnMessageThread.load(), 0);
        c.check (*found, camera.get());
    }
}

TEST (CameraFolderScanner, AnOrdinaryCardIsListedAsTheFrameworksRecursiveIteratorListsIt)
{
    TempFolder camera;
    const char* files[] = {
        "CLIP0001.MOV", "clip0002.mov", "sound.WAV", "voice.m4a", "music.Mp3",
        "DCIM/100CAM/deep.mov", "DCIM/100CAM/B.MOV", "DCIM/101CAM/C.MOV", "DCIM/A.MOV",
        ".hidden.mov", ".DS_Store", "DCIM/._CLIP0001.MOV", "notes.txt", "movie.mov.txt", "mov",
        ".Trashes/kept.mov", "a/b/c/d/e.wav",
    };
    for (const auto* name : files)
        makeFile (camera.child (name));
    // This is a folder with a clip extension. File::findFiles leaves it out, so findClips must
    // leave it out too.
    camera.child ("folder.mov").createDirectory();

    Array<File> before;
    for (const auto& entry : RangedDirectoryIterator (camera.get(), true, "*", File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.startsWithChar ('.') && entry.getFile().hasFileExtension ("wav;mp3;mov;m4a"))
            before.add (entry.getFile());
    }

    // findClips is called directly and synchronously, with default limits and no stop check.
    const auto now = CameraFolderScanner::findClips (camera.get(), {}, nullptr);
    // Array equality compares order as well, so the clips must come in the same order as the
    // iterator gives them.
    EXPECT_EQ (now, before);
    EXPECT_EQ (now.size(), 11);
}

TEST (CameraFolderScanner, ACancelOrANewScanDropsTheEarlierOneAndDestructionEndsAWalk)
{
    TempFolder camera;
    makeFile (camera.child ("A.MOV"));

    // Walks of "endless" go on until told to stop, as one over a huge tree.
    std::atomic<int> endlessStarted { 0 }, endlessStopped { 0 };
    // The "endless" folder is never created on disk. Walks for it only poll shouldStop every
    // millisecond, and they return a clip that must never reach the callback. Every other folder
    // goes to the real findClips.
    auto walker = [&] (const File& folder, const CameraFolderScanner::Limits& limits,
                       const CameraFolderScanner::ShouldStop& shouldStop)
    {
        if (folder.getFileName() != "endless")
            return CameraFolderScanner::findClips (folder, limits, shouldStop);

        ++endlessStarted;
        while (! shouldStop())
            Thread::sleep (1);
        ++endlessStopped;
        return Array<File> { File ("/never/delivered.mov") };
    };

    int deliveries = 0;
    Array<File> last;
    auto scanner = std::make_unique<CameraFolderScanner> ([&] (const Array<File>& clips) { ++deliveries; last = clips; },
                                                          CameraFolderScanner::Limits {}, walker);

    scanner->scan (camera.child ("endless"));
    ASSERT_TRUE (dispatchUntil ([&] { return endlessStarted == 1; }));
    // After cancel, nothing is pending at once, but the worker runs until the walk sees
    // shouldStop. isScanning stays true until then.
    EXPECT_TRUE (scanner->isScanning());
    scanner->cancel();
    EXPECT_FALSE (scanner->isPending());
    ASSERT_TRUE (dispatchUntil ([&] { return endlessStopped == 1 && ! scanner->isScanning(); }));
    // Extra message pumping gives a late delivery the chance to appear; none may.
    ui_testing::pumpMessages (20);
    EXPECT_EQ (deliveries, 0);

    scanner->scan (camera.child ("endless"));
    ASSERT_TRUE (dispatchUntil ([&] { return endlessStarted == 2; }));
    // A new scan while a walk is running stops that walk (endlessStopped reaches 2). Only the new
    // walk's result, the single A.MOV, is delivered.
    scanner->scan (camera.get());
    ASSERT_TRUE (dispatchUntil ([&] { return deliveries == 1; }));
    EXPECT_EQ (endlessStopped.load(), 2);
    EXPECT_EQ (last, (Array<File> { camera.child ("A.MOV") }));

    scanner->scan (camera.child ("endless"));
    ASSERT_TRUE (dispatchUntil ([&] { return endlessStarted == 3; }));
    // endlessStopped is checked right after reset, so the destructor must stop the running walk
    // and wait for it to return. The pumping afterwards shows that its result is not delivered
    // either.
    scanner.reset();
    EXPECT_EQ (endlessStopped.load(), 3);
    ui_testing::pumpMessages (20);
    EXPECT_EQ (deliveries, 1);
}
