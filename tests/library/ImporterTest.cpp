/*
 * Tests the Importer against real media files. Files on a RAM drive are copied into a library
 * folder, files on disk are used in place, and each import adds items with thumbnails to an
 * AssetCollection. Failures add one error line per failed file. Each test builds an ImportFixture,
 * which points a fresh Importer at a temporary library and shares one program-wide pair of
 * players, while SharedMemoryFolder supplies tmpfs sources. Single files go through importFile and
 * batches through importFiles with a callback that announces each name. ImportThread runs
 * importFiles on a worker so that signalThreadShouldExit can cancel mid-batch, after which
 * addWaitingItems is called before items are counted.
 */
#include "library/Importer.h"
#include "engine/save/JpegFile.h"
#include "core/Settings.h"
#include "library/WaveformImage.h"
#include "support/FifoGuard.h"
#include "support/FileCreationWatch.h"
#include "support/OddNames.h"
#include "platform/FileNames.h"
#include "support/TestEnvironment.h"
#include "DiskSyncRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
    /** A folder on tmpfs: a RAM drive, whose files the import copies. */
    class SharedMemoryFolder
    {
    public:
        // Creates the folder under /dev/shm, a tmpfs mount, so files placed in it are ones the
        // import must copy into the library rather than reference where they lie.
        SharedMemoryFolder()
            : folder (makeOwnFolderIn (juce::File ("/dev/shm"), "corvela-import-test"))
        {
        }
        // Removes the whole tree on destruction, so the folder goes even when an ASSERT returns
        // early from a test body.
        ~SharedMemoryFolder()   { removeTree (folder); }

        // Only builds a path inside the folder; nothing is created until the caller writes to it.
        juce::File child (const juce::String& name) const   { return folder.getChildFile (name); }
        juce::File get() const  { return folder; }

    private:
        // The folder this object owns for its lifetime; it is removed with everything inside it.
        juce::File folder;
    };

    // One pair of players for the whole program, as the main content has:
    // std::mutex never tells ThreadSanitizer it was destroyed, so players made
    // afresh at a reused address would read to it as one player locking in
    // two orders.
    VideoPlayer& programVideoPlayer()   { static VideoPlayer player; return player; }
    AudioPlayer& programAudioPlayer()   { static AudioPlayer player; return player; }

    // Each test gets a fresh library, collection and importer, but always the two program-wide
    // players.
    struct ImportFixture
    {
        ImportFixture()
        {
            // Points the importer at this test's temporary library, so copies land where
            // libraryFiles and library.child can inspect them.
            importer.setLibraryFolder (library.get());
        }

        // Yields null if the asset at index is not a FileAsset; tests dereference it directly, so
        // they assert the collection size first.
        FileAsset* item (int index) const   { return dynamic_cast<FileAsset*> (allMedia.getAsset (index)); }

        juce::Array<juce::File> libraryFiles() const
        {
            // Lists plain files at the top level only, without following links. The Thumbnails
            // folder is a directory and is left out, which lets tests compare this list directly
            // with the item names.
            return library.get().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        }

        TempFolder library;
        VideoPlayer& video = programVideoPlayer();
        AudioPlayer& audio = programAudioPlayer();
        AssetCollection allMedia;
        // Declared after video, audio and allMedia, so those members are initialised before the
        // importer's constructor receives them.
        Importer importer { video, audio, allMedia };
    };

    // A failed copy is recorded as a non-fatal failure naming the fixture; the target is returned
    // either way so the call can sit inside a path list.
    juce::File copyOf (const juce::String& fixture, const juce::File& target)
    {
        EXPECT_TRUE (mediaFile (fixture).copyFileTo (target)) << fixture;
        return target;
    }
}

TEST (Importer, fileOnTmpfsIsCopiedIntoTheLibraryAndFileOnDiskStaysInPlace)
{
    // Both sources are the same clip and differ only in where they live, so the source filesystem
    // alone decides copy versus in place.
    ImportFixture f;
    SharedMemoryFolder shm;
    TempFolder disk;
    const auto onRam = copyOf ("video_h264_aac.mov", shm.child ("ram.mov"));
    const auto onDisk = copyOf ("video_h264_aac.mov", disk.child ("disk.mov"));

    ASSERT_TRUE (f.importer.importFile (onRam));
    ASSERT_TRUE (f.importer.importFile (onDisk));
    ASSERT_EQ (f.allMedia.size(), 2);

    const auto copied = f.item (0)->getFile();
    EXPECT_EQ (copied, f.library.child ("ram.mov"));
    EXPECT_TRUE (copied.hasIdenticalContentTo (onRam));
    // The copy keeps the source's modification time, not the time it was written.
    EXPECT_EQ (copied.getLastModificationTime(), onRam.getLastModificationTime());
    EXPECT_EQ (f.item (1)->getFile(), onDisk);
    EXPECT_FALSE (f.library.child ("disk.mov").exists());
    // An empty error text means every file in the run succeeded.
    EXPECT_EQ (f.importer.getErrorText(), "");

    // Each item has its permanent thumbnail: the clip's first picture.
    for (int i = 0; i < 2; ++i)
    {
        const auto thumbnail = JpegFile::posterFrameFile (f.library.get(), f.item (i)->getAssetId());
        EXPECT_EQ (f.item (i)->getThumbnailFile(), thumbnail);
        // The poster frame is stored at the clip's own picture size, 320 wide for this fixture, as
        // the read-ahead test also checks per clip.
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (thumbnail).getWidth(), 320);
    }
    // The imported ids follow import order, which matches the collection order here.
    EXPECT_EQ (f.importer.getImportedIds(), (std::vector<int> { f.item (0)->getAssetId(), f.item (1)->getAssetId() }));
}

TEST (Importer, aCopyIsOnTheDiskWithItsNameBeforeItBecomesAnItem)
{
    // A power cut right after the import (the card is often wiped next) must
    // find the clip whole under its name: its bytes are synced before the
    // rename and the folder after it, both before the item is added.
    ImportFixture f;
    SharedMemoryFolder shm;
    const auto onRam = copyOf ("video_h264_aac.mov", shm.child ("ram.mov"));
    // Kept as a std::string because the sync observer reports plain paths; the temporary copy is
    // recognised by its prefix inside this folder.
    const auto libraryPath = f.library.get().getFullPathName().toStdString();
    const auto copy = f.library.child ("ram.mov");

    std::vector<std::string> events;
    // Writes into the same event list as the sync observer, so the item's arrival can be ordered
    // against the syncs.
    struct AddedListener final : AssetCollectionListener
    {
        explicit AddedListener (std::vector<std::string>& e) : events (e) {}
        void collectionChanged() override   { events.push_back ("item added"); }
        std::vector<std::string>& events;
    } listener (events);
    f.allMedia.addListener (&listener);

    {
        // Scoped so that only syncs made during this import are recorded. Whether the copy already
        // exists under its final name tells a folder sync after the rename from one before it.
        const ScopedSyncObserver observer ([&] (const std::string& path)
        {
            // rfind from position 0 can only match at the start, so the second branch is a
            // starts-with test for the temporary copy's path.
            if (path == libraryPath)
                events.push_back (copy.exists() ? "folder synced after the rename" : "folder synced before the rename");
            else if (path.rfind (libraryPath + "/.corvela-copy-", 0) == 0)
                events.push_back ("copy synced under its temporary name");
        });
        ASSERT_TRUE (f.importer.importFile (onRam));
    }
    // The listener is a local declared after the fixture and is destroyed before it, so it is
    // removed here to keep the collection from holding its address past that.
    f.allMedia.removeListener (&listener);

    // Exactly three events in this order. A folder sync before the rename, a second copy sync or
    // the item arriving early would each change the list.
    EXPECT_EQ (events, (std::vector<std::string> { "copy synced under its temporary name",
                                                   "folder synced after the rename", "item added" }));
}

TEST (Importer, nameCollisionsInTheLibraryGetBracketedNumbers)
{
    ImportFixture f;
    SharedMemoryFolder shm;
    const auto clip = copyOf ("video_h264_aac.mov", shm.child ("clip.mov"));
    ASSERT_TRUE (f.library.child ("clip.mov").replaceWithText ("someone else's"));

    ASSERT_TRUE (f.importer.importFile (clip));
    ASSERT_TRUE (f.importer.importFile (clip));

    ASSERT_EQ (f.allMedia.size(), 2);
    EXPECT_EQ (f.item (0)->getFile().getFileName(), "clip(2).mov");
    EXPECT_EQ (f.item (1)->getFile().getFileName(), "clip(3).mov");
    EXPECT_EQ (f.library.child ("clip.mov").loadFileAsString(), "someone else's");
}

TEST (Importer, damagedFileAmongThreeGivesTwoItemsAndOneErrorNamingIt)
{
    struct Damage { const char* label; std::function<void (const juce::File&)> make; };
    const Damage damages[] = {
        { "zero bytes", [] (const juce::File& f) { f.create(); } },
        { "truncated", [] (const juce::File& f) {
              juce::MemoryBlock bytes;
              mediaFile ("video_h264_aac.mov").loadFileAsData (bytes);
              // A valid clip cut down to its first 3000 bytes.
              f.replaceWithData (bytes.getData(), 3000); } },
        { "foreign", [] (const juce::File& f) { f.replaceWithText ("this is a letter, not a film"); } },
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.label);

        // Each damage is tried with sources on disk, used in place, and on a RAM drive, copied
        // first, since the two take different paths through the importer.
        for (const bool onRam : { false, true })
        {
            ImportFixture f;
            SharedMemoryFolder shm;
            TempFolder disk;
            const auto folder = onRam ? shm.get() : disk.get();
            const auto damaged = folder.getChildFile ("damaged.mov");
            damage.make (damaged);

            const juce::StringArray paths { copyOf ("video_h264_aac.mov", folder.getChildFile ("first.mov")).getFullPathName(),
                                            damaged.getFullPathName(),
                                            copyOf ("audio_16bit.wav", folder.getChildFile ("third.wav")).getFullPathName() };
            juce::StringArray announced;
            // The callback is expected to receive each file's name in path order, the damaged one
            // included.
            f.importer.importFiles (paths, [&] (const juce::String& name) { announced.add (name); });

            ASSERT_EQ (f.allMedia.size(), 2);
            EXPECT_EQ (f.item (0)->getFile().getFileName(), "first.mov");
            EXPECT_EQ (f.item (1)->getFile().getFileName(), "third.wav");
            // The WAV item also has a thumbnail image loaded, not only a file.
            EXPECT_TRUE (f.item (1)->getThumbnailImage().isValid());
            EXPECT_EQ (announced, juce::StringArray ({ "first.mov", "damaged.mov", "third.wav" }));

            // Error text holds one line per failed file, as "name: reason"; the length check below
            // requires a non-empty reason after that prefix.
            const auto lines = juce::StringArray::fromLines (f.importer.getErrorText());
            ASSERT_EQ (lines.size(), 1) << f.importer.getErrorText();
            EXPECT_TRUE (lines[0].startsWith ("damaged.mov: ")) << lines[0];
            EXPECT_GT (lines[0].length(), juce::String ("damaged.mov: ").length());

            // No copy of the damaged file is left in the library.
            EXPECT_FALSE (f.library.child ("damaged.mov").exists());
        }
    }
}

TEST (Importer, typesNeitherPlayerTakesAreSkippedWithoutAnError)
{
    ImportFixture f;
    TempFolder disk;
    const auto notes = disk.child ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("text"));

    // A text file is neither audio nor video, so it is skipped: importFile returns false, nothing
    // is added, and unlike damaged media it leaves no error line.
    EXPECT_FALSE (f.importer.importFile (notes));
    EXPECT_EQ (f.allMedia.size(), 0);
    EXPECT_EQ (f.importer.getErrorText(), "");
}

namespace
{
    /** Height of the grey bar in each column of a waveform picture. */
    std::vector<int> barHeights (const juce::Image& picture)
    {
        std::vector<int> heights;
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            int h = 0;
            // Counts the pixels in the column brighter than 0.2, which gives the bar's height as
            // long as only the bar is that bright.
            for (int y = 0; y < picture.getHeight(); ++y)
                h += picture.getPixelAt (x, y).getBrightness() > 0.2f ? 1 : 0;
            heights.push_back (h);
        }
        return heights;
    }
}

TEST (Importer, m4aWaveformComesFromItsSoundInBlocksWithNoTemporaryFile)
{
    // A swelling tone, so that every column of the picture differs.
    TempFolder sources;
    const auto clip = sources.child ("swell.m4a");
    const auto decoded = sources.child ("swell.wav");
    // Encodes three seconds of a 440 Hz stereo tone to AAC. Its amplitude t/3 grows linearly from
    // 0 at the start to 1 at t = 3.
    ASSERT_TRUE (runFfmpeg ({ "-f", "lavfi", "-i", "aevalsrc=sin(2*PI*440*t)*t/3:s=48000:d=3", "-ac", "2",
                              "-c:a", "aac", clip.getFullPathName() }));
    // Decodes the clip to 16-bit PCM WAV as a reference, whose waveform the importer's own
    // decoding of the m4a must match.
    ASSERT_TRUE (runFfmpeg ({ "-i", clip.getFullPathName(), "-c:a", "pcm_s16le", decoded.getFullPathName() }));
    const auto expected = barHeights (makeWaveformImage (decoded));
    ASSERT_EQ (expected.size(), 1024u);
    // Column 1000 must stand over 300 pixels taller than column 100, proving the amplitude grows
    // across the picture's 1024 columns.
    ASSERT_GT (expected[1000] - expected[100], 300) << "the fixture swells";

    ImportFixture f;
    // With no render hook, the importer reads the m4a's sound itself; the hook is set later to
    // check that it replaces this path.
    f.importer.renderSound = nullptr;
    TempFolder temporary;
    // TMPDIR points at an empty, watched folder, so any temporary file written during either
    // import shows up in takeCreatedNames at the end.
    const ScopedEnvironment tmpdir ("TMPDIR", temporary.get().getFullPathName().toStdString());
    FileCreationWatch watch (temporary.get());
    ASSERT_TRUE (watch.isWatching());

    ASSERT_TRUE (f.importer.importFile (clip));
    ASSERT_EQ (f.allMedia.size(), 1);

    // The picture is the decoded file's, give or take a few samples: the two
    // decoders end the sound a few hundred samples apart, so the last columns
    // are left out.
    const auto heights = barHeights (juce::ImageFileFormat::loadFrom (f.item (0)->getThumbnailFile()));
    ASSERT_EQ (heights.size(), expected.size());
    // The last 8 columns are skipped for the reason given above; ASSERT_NEAR stops at the first
    // column more than 6 pixels off.
    for (size_t x = 0; x < heights.size() - 8; ++x)
        ASSERT_NEAR (heights[x], expected[x], 6) << "column " << x;

    // The owner's render takes the place of the plain one, block by block.
    int blocks = 0;
    // The hook is handed a consumer and feeds it blocks. A false return from consume ends the
    // render and is passed on as failure.
    f.importer.renderSound = [&] (const Importer::SoundConsumer& consume)
    {
        // Channel 0 alternates +0.5 and -0.5 and is copied to channel 1, so every block carries
        // the same half-scale square signal on both channels.
        juce::AudioBuffer<float> block (2, 4096);
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f);
        block.copyFrom (1, 0, block, 0, 0, block.getNumSamples());

        // 480000 samples in blocks of 4096 means 117 full blocks plus one of 480000 - 479232 = 768
        // samples, so blocks ends at 118 if every block is accepted.
        for (int done = 0; done < 480000; done += 4096, ++blocks)
            if (! consume (block, std::min (4096, 480000 - done)))
                return false;
        return true;
    };
    ASSERT_TRUE (f.importer.importFile (mediaFile ("audio_short.m4a")));
    // More than one block shows the importer takes the sound in pieces rather than needing it
    // whole.
    EXPECT_GT (blocks, 1);
    for (const auto h : barHeights (f.item (1)->getThumbnailImage()))
        ASSERT_NEAR (h, 285, 2) << "half scale both ways fills half the height";

    // Neither import may have created any file under TMPDIR.
    EXPECT_EQ (watch.takeCreatedNames().joinIntoString (" "), "");
}

TEST (Importer, anEmptyLibrarySettingNeverCopiesToTheRoot)
{
    // An empty library path in the settings must lead to the default library under the temporary
    // home, never to a copy at the filesystem root.
    TemporaryHome home;
    juce::ApplicationProperties store;
    Settings::openStore (store);
    // The global settings pointer is swapped for a store under the temporary home and put back at
    // the end of the test.
    auto* previous = appSettings;
    appSettings = &store;
    store.getUserSettings()->setValue (SettingsKeys::libraryPath, "");

    AssetCollection allMedia;
    Importer importer (programVideoPlayer(), programAudioPlayer(), allMedia);
    SharedMemoryFolder shm;
    const auto clip = copyOf ("audio_16bit.wav", shm.child ("rootless.wav"));

    // A trailing slash is added before comparing, since defaultLibraryPath is matched with one.
    EXPECT_EQ (importer.getLibraryFolder().getFullPathName() + "/", Settings::defaultLibraryPath());
    EXPECT_TRUE (importer.importFile (clip));
    EXPECT_FALSE (juce::File ("/rootless.wav").exists());
    ASSERT_EQ (allMedia.size(), 1);
    // The copy landed somewhere under the temporary home, where the default library lies.
    EXPECT_TRUE (dynamic_cast<FileAsset*> (allMedia.getAsset (0))->getFile().isAChildOf (home.get()));

    appSettings = previous;
}

namespace
{
    // Runs importFiles on its own thread for a fixed list of paths. setWorker hands the importer
    // this thread, so signalThreadShouldExit on it cancels the batch, as the cancel tests show.
    // The optional status callback receives each announced name.
    class ImportThread final : public juce::Thread
    {
    public:
        using Status = std::function<void (const juce::String&)>;

        ImportThread (Importer& i, juce::StringArray p, Status s = {})
            : juce::Thread ("Importer"), importer (i), paths (std::move (p)), status (std::move (s))
        {
            // Registered in the constructor, so it is in place before startThread begins run.
            importer.setWorker (this);
        }
        // Waits with no timeout for run to return, so the importer, paths and callback outlive
        // their use on the worker.
        ~ImportThread() override   { stopThread (-1); }

        void run() override        { importer.importFiles (paths, status); }

    private:
        Importer& importer;
        juce::StringArray paths;
        Status status;
    };
}

TEST (Importer, cancellingDuringTheCopyOfALargeFileLeavesNoPartialCopy)
{
    ImportFixture f;
    SharedMemoryFolder shm;
    const auto big = shm.child ("big.mov");
    {
        // Sparse: 2 GiB to copy, nothing to write first.
        const int fd = ::open (big.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE (fd, 0);
        // The cast comes before the shift: (off_t) 2 << 30 is 2147483648 bytes, 2 GiB, which would
        // overflow a plain int.
        ASSERT_EQ (::ftruncate (fd, (off_t) 2 << 30), 0);
        ::close (fd);
    }
    // A good clip queued after the big one; cancelling during the first copy must keep this one
    // out too.
    const auto after = copyOf ("video_h264_aac.mov", shm.child ("after.mov"));

    ImportThread worker (f.importer, { big.getFullPathName(), after.getFullPathName() });
    worker.startThread();

    // A file appearing in the library means the big copy has begun, so the exit signal arrives
    // mid-copy.
    ASSERT_TRUE (dispatchUntil ([&] { return ! f.libraryFiles().isEmpty(); })) << "the copy never started";
    worker.signalThreadShouldExit();
    ASSERT_TRUE (dispatchUntil ([&] { return ! worker.isThreadRunning(); }));

    // Cancelling must delete the partial copy; the message names a leftover if one remains.
    EXPECT_TRUE (f.libraryFiles().isEmpty()) << f.libraryFiles()[0].getFullPathName();
    EXPECT_EQ (f.allMedia.size(), 0);
    EXPECT_EQ (f.importer.getErrorText(), "");
}

TEST (Importer, itemsReachTheCollectionFromTheWorkerUnderTheMessageLock)
{
    ImportFixture f;
    int doneCalls = 0;
    // fileDone must run with the message manager locked, even though importFiles runs on the
    // worker thread.
    f.importer.fileDone = [&]
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager());
        ++doneCalls;
    };

    ImportThread worker (f.importer, { mediaFile ("video_h264_aac.mov").getFullPathName(),
                                       mediaFile ("audio_16bit.wav").getFullPathName() });
    worker.startThread();
    // Waits for the worker while dispatching messages on the test thread.
    ASSERT_TRUE (dispatchUntil ([&] { return ! worker.isThreadRunning(); }));

    EXPECT_EQ (f.allMedia.size(), 2);
    EXPECT_EQ (doneCalls, 2);
}

TEST (Importer, clipsReadAheadStillArriveInThePathsOrderWithOneErrorPerDamagedClip)
{
    ImportFixture f;
    SharedMemoryFolder shm;

    // Clips of different sizes, so that pictures read side by side finish out of order.
    struct Entry { const char* name; const char* fixture; int width; };   // width 0: damaged
    // Width is each clip's picture width, or the waveform's 1024 for the WAV. Width 0 marks a file
    // replaced by text: c.mov and h.mov, so the expected errors are c.mov then h.mov.
    const Entry entries[] = {
        { "a.mov", "video_bframes.mov", 320 }, { "b.mov", "frame_index.mov", 160 },
        { "c.mov", nullptr, 0 },              { "d.mov", "video_three_frames.mov", 320 },
        { "e.mov", "frame_index.mov", 160 },   { "f.wav", "audio_16bit.wav", 1024 },
        { "g.mov", "video_h264_aac.mov", 320 }, { "h.mov", nullptr, 0 },
        { "i.mov", "frame_index.mov", 160 },   { "j.mov", "video_mono.mov", 320 },
    };

    juce::StringArray paths, expectedNames, expectedErrors;
    for (const auto& e : entries)
    {
        const auto file = shm.child (e.name);
        if (e.fixture != nullptr)
            copyOf (e.fixture, file);
        else
            ASSERT_TRUE (file.replaceWithText ("this is a letter, not a film"));
        paths.add (file.getFullPathName());
        (e.width > 0 ? expectedNames : expectedErrors).add (e.name);
    }

    juce::StringArray announced;
    int filesDone = 0;
    f.importer.fileDone = [&] { ++filesDone; };
    // Runs synchronously on the test thread; the ordering must hold even though pictures are read
    // side by side.
    f.importer.importFiles (paths, [&] (const juce::String& name) { announced.add (name); });

    EXPECT_EQ (announced.size(), paths.size());
    // Every path, the damaged ones included, is announced once and reported done once.
    EXPECT_EQ (filesDone, paths.size());

    juce::StringArray names;
    std::vector<int> ids;
    for (int i = 0; i < f.allMedia.size(); ++i)
    {
        names.add (f.item (i)->getFile().getFileName());
        ids.push_back (f.item (i)->getAssetId());
    }
    EXPECT_EQ (names, expectedNames);
    // The imported ids match the items' ids one for one, in collection order.
    EXPECT_EQ (f.importer.getImportedIds(), ids);

    juce::StringArray errorNames;
    for (const auto& line : juce::StringArray::fromLines (f.importer.getErrorText()))
        errorNames.add (line.upToFirstOccurrenceOf (":", false, false));
    EXPECT_EQ (errorNames, expectedErrors);

    // Each item's thumbnail is its own clip's picture, at the clip's size.
    int withPicture = 0;
    for (const auto& e : entries)
        if (e.width > 0)
        {
            // Items are found by their position in expectedNames, since the collection holds only
            // the successes, in path order.
            const auto* item = f.item (expectedNames.indexOf (e.name));
            SCOPED_TRACE (e.name);
            EXPECT_EQ (juce::ImageFileFormat::loadFrom (item->getThumbnailFile()).getWidth(), e.width);
            EXPECT_TRUE (item->getThumbnailImage().isValid());
            ++withPicture;
        }
    EXPECT_EQ (withPicture, expectedNames.size());

    // Only the clips that became items were left in the library.
    auto copies = f.libraryFiles();
    juce::StringArray copyNames;
    for (const auto& c : copies)
        copyNames.add (c.getFileName());
    // Case-sensitive sort. The names are lower case and their path order is already alphabetical,
    // so the sorted copies must equal expectedNames exactly.
    copyNames.sort (false);
    EXPECT_EQ (copyNames, expectedNames);
}

TEST (Importer, cancellingWhileClipsAreReadAheadLeavesOnlyWholeItems)
{
    ImportFixture f;
    SharedMemoryFolder shm;
    juce::StringArray paths;
    for (int i = 0; i < 24; ++i)
        paths.add (copyOf ("video_bframes.mov", shm.child ("clip" + juce::String (i).paddedLeft ('0', 2) + ".mov")).getFullPathName());

    ImportThread worker (f.importer, paths);
    worker.startThread();
    // Waits for a first item, or for the worker to finish early, before cancelling, so that the
    // cancel usually lands mid-batch.
    ASSERT_TRUE (dispatchUntil ([&] { return f.allMedia.size() > 0 || ! worker.isThreadRunning(); }));
    worker.signalThreadShouldExit();
    ASSERT_TRUE (dispatchUntil ([&] { return ! worker.isThreadRunning(); }));
    // Called on the test thread once the worker has stopped, before anything is counted.
    f.importer.addWaitingItems();

    // Every copy left belongs to an item, every item has its thumbnail, and
    // the items are the first clips in order.
    juce::StringArray itemNames;
    for (int i = 0; i < f.allMedia.size(); ++i)
    {
        itemNames.add (f.item (i)->getFile().getFileName());
        EXPECT_TRUE (f.item (i)->getThumbnailFile().existsAsFile()) << itemNames[i];
        // The i-th item must come from the i-th path, so the kept items form an unbroken prefix of
        // the batch.
        EXPECT_EQ (itemNames[i], juce::File (paths[i]).getFileName());
    }

    juce::StringArray copyNames;
    for (const auto& c : f.libraryFiles())
        copyNames.add (c.getFileName());
    copyNames.sort (false);
    EXPECT_EQ (copyNames, itemNames);

    const auto thumbnails = f.library.child ("Thumbnails").getNumberOfChildFiles (juce::File::findFiles, "*");
    // One thumbnail file per item, and none for cancelled clips.
    EXPECT_EQ (thumbnails, f.allMedia.size());
    EXPECT_EQ (f.importer.getErrorText(), "");
}

TEST (Importer, cancelKeepsEveryClipCopiedBeforeItWithItsCopy)
{
    ImportFixture f;
    SharedMemoryFolder shm;
    juce::StringArray paths;
    for (int i = 0; i < 8; ++i)
        paths.add (copyOf ("video_bframes.mov", shm.child ("clip" + juce::String (i) + ".mov")).getFullPathName());

    // Cancel comes as the sixth clip is announced: the five before it are
    // copied, their pictures still being read.
    constexpr int copiedBeforeCancel = 5;
    int announced = 0;
    ImportThread worker (f.importer, paths, [&] (const juce::String&)
    {
        // Announcements count from 1, so the sixth, for clip5, raises the exit signal on the
        // worker's own thread from inside importFiles.
        if (++announced == copiedBeforeCancel + 1)
            juce::Thread::getCurrentThread()->signalThreadShouldExit();
    });
    worker.startThread();
    ASSERT_TRUE (dispatchUntil ([&] { return ! worker.isThreadRunning(); }));
    f.importer.addWaitingItems();

    // Exactly clip0 to clip4 become items, each with its full copy and a thumbnail.
    ASSERT_EQ (f.allMedia.size(), copiedBeforeCancel);
    juce::StringArray itemNames;
    for (int i = 0; i < f.allMedia.size(); ++i)
    {
        itemNames.add (f.item (i)->getFile().getFileName());
        EXPECT_EQ (itemNames[i], "clip" + juce::String (i) + ".mov");
        EXPECT_TRUE (f.item (i)->getFile().hasIdenticalContentTo (juce::File (paths[i])));
        EXPECT_TRUE (f.item (i)->getThumbnailFile().existsAsFile()) << itemNames[i];
    }

    juce::StringArray copyNames;
    for (const auto& c : f.libraryFiles())
        copyNames.add (c.getFileName());
    copyNames.sort (false);
    EXPECT_EQ (copyNames, itemNames);
    // Only the five kept clips appear among the imported ids.
    EXPECT_EQ (f.importer.getImportedIds().size(), (size_t) copiedBeforeCancel);
    EXPECT_EQ (f.importer.getErrorText(), "");
}

TEST (Importer, aFifoNamedLikeMediaIsRefusedAtOnceWithAnError)
{
    // Each media extension is tried on disk and on a RAM drive, so a FIFO is refused on both the
    // in-place path and the copy path.
    for (const char* name : { "stream.wav", "stream.m4a", "stream.mov" })
    {
        for (const bool onRam : { false, true })
        {
            SCOPED_TRACE (juce::String (name) + (onRam ? " on a RAM drive" : " on a disk"));
            ImportFixture f;
            SharedMemoryFolder shm;
            TempFolder disk;
            const auto fifo = (onRam ? shm.get() : disk.get()).getChildFile (name);
            ASSERT_TRUE (makeFifo (fifo));

            // Starts true, so the EXPECT_FALSE below fails if the import call never ran to
            // completion.
            bool imported = true;
            // returnsWithoutAWriter fails if importFile blocks on the FIFO while no writer opens
            // it.
            EXPECT_TRUE (returnsWithoutAWriter (fifo, [&] { imported = f.importer.importFile (fifo); }));

            EXPECT_FALSE (imported);
            EXPECT_EQ (f.allMedia.size(), 0);
            EXPECT_TRUE (f.importer.getErrorText().startsWith (juce::String (name) + ": ")) << f.importer.getErrorText();
            EXPECT_TRUE (f.importer.getErrorText().contains ("not a regular file")) << f.importer.getErrorText();
            EXPECT_TRUE (f.libraryFiles().isEmpty());
        }
    }
}

TEST (Importer, aCopyKeepsTheOriginalsPermissionBits)
{
    // Three modes, read-only 0444 among them; the copy's permission bits must equal the source's
    // exactly.
    for (const mode_t mode : { 0600, 0640, 0444 })
    {
        SCOPED_TRACE (mode);
        ImportFixture f;
        SharedMemoryFolder shm;
        const auto clip = copyOf ("audio_16bit.wav", shm.child ("private.wav"));
        ASSERT_EQ (::chmod (clip.getFullPathName().toRawUTF8(), mode), 0);

        ASSERT_TRUE (f.importer.importFile (clip)) << f.importer.getErrorText();

        const auto copy = f.item (0)->getFile();
        ASSERT_TRUE (copy.isAChildOf (f.library.get()));
        struct stat info {};
        ASSERT_EQ (::stat (copy.getFullPathName().toRawUTF8(), &info), 0);
        // Masking with 0777 keeps the nine permission bits and drops the file-type bits of
        // st_mode.
        EXPECT_EQ (info.st_mode & 0777, mode);
    }
}

TEST (Importer, aNameThatIsNotUtf8IsImportedUnderItsOwnBytes)
{
    // A Latin-1 "voilà": the byte 0xe0 starts no valid UTF-8 sequence here.
    for (const char* fixture : { "audio_16bit.wav", "video_h264_aac.mov" })
    {
        for (const bool onRam : { false, true })
        {
            SCOPED_TRACE (juce::String (fixture) + (onRam ? " on a RAM drive" : " on a disk"));
            ImportFixture f;
            SharedMemoryFolder shm;
            TempFolder disk;
            // The raw name bytes, followed by the fixture's extension.
            const std::string name = std::string ("voil\xe0") + juce::File (fixture).getFileExtension().toStdString();
            const auto folder = (onRam ? shm.get() : disk.get()).getFullPathName().toStdString();
            juce::MemoryBlock bytes;
            ASSERT_TRUE (mediaFile (fixture).loadFileAsData (bytes));
            {
                // Written with fopen on the byte path directly, so the name never passes through a
                // UTF-8 string.
                std::unique_ptr<FILE, int (*) (FILE*)> out (std::fopen ((folder + "/" + name).c_str(), "wb"), &std::fclose);
                ASSERT_NE (out, nullptr);
                ASSERT_EQ (std::fwrite (bytes.getData(), 1, bytes.getSize(), out.get()), bytes.getSize());
            }
            // FileNames::fromBytes makes a juce::File from the raw byte path.
            const auto clip = FileNames::fromBytes (folder + "/" + name);

            ASSERT_TRUE (f.importer.importFile (clip)) << f.importer.getErrorText();
            EXPECT_EQ (f.importer.getErrorText(), "");

            const auto itemPath = f.item (0)->getFile().getFullPathName().toStdString();
            // From a RAM drive the item sits in the library under the same bytes; from disk it
            // stays at its source path.
            const auto expectedFolder = onRam ? f.library.get().getFullPathName().toStdString() : folder;
            EXPECT_EQ (itemPath, expectedFolder + "/" + name);
            // The item's path, taken back to bytes, must name a readable file.
            EXPECT_EQ (::access (itemPath.c_str(), R_OK), 0);
            EXPECT_TRUE (f.item (0)->getThumbnailFile().existsAsFile());
        }
    }
}

TEST (Importer, cardNamesThatAreNotUtf8AreCopiedUnderTheirOwnBytesAndShownReadably)
{
    ImportFixture f;
    SharedMemoryFolder card;
    const auto cardPath = card.get().getFullPathName().toStdString();
    const auto libraryPath = f.library.get().getFullPathName().toStdString();

    juce::StringArray paths, expectedShown;
    std::vector<std::string> expectedInLibrary;
    // Each odd name gives the stem as bytes on the card, the readable form shown to the user, and
    // a label for messages.
    for (const auto& odd : oddNames())
    {
        for (const char* fixture : { "video_h264_aac.mov", "audio_16bit.wav" })
        {
            const std::string extension = juce::File (fixture).getFileExtension().toStdString();
            juce::MemoryBlock bytes;
            ASSERT_TRUE (mediaFile (fixture).loadFileAsData (bytes));
            const auto path = cardPath + "/" + odd.stem + extension;
            std::unique_ptr<FILE, int (*) (FILE*)> out (std::fopen (path.c_str(), "wb"), &std::fclose);
            ASSERT_NE (out, nullptr) << odd.what;
            ASSERT_EQ (std::fwrite (bytes.getData(), 1, bytes.getSize(), out.get()), bytes.getSize());

            // The importer receives text paths from textFromBytes and must still reach, and copy,
            // the exact bytes on the card.
            paths.add (FileNames::textFromBytes (path));
            expectedShown.add (FileNames::textFromBytes (odd.shown + extension));
            expectedInLibrary.push_back (odd.stem + extension);
        }
    }

    juce::StringArray announced;
    f.importer.importFiles (paths, [&] (const juce::String& name) { announced.add (name); });

    EXPECT_EQ (f.importer.getErrorText(), "");
    EXPECT_EQ (announced, expectedShown);
    ASSERT_EQ (f.allMedia.size(), paths.size());
    for (int i = 0; i < f.allMedia.size(); ++i)
    {
        SCOPED_TRACE (expectedShown[i]);
        // The item shows the readable name, while its file in the library keeps the card's raw
        // bytes.
        EXPECT_EQ (f.item (i)->getName(), expectedShown[i]);
        const auto itemPath = f.item (i)->getFile().getFullPathName().toStdString();
        EXPECT_EQ (itemPath, libraryPath + "/" + expectedInLibrary[(size_t) i]);
        EXPECT_EQ (::access (itemPath.c_str(), R_OK), 0);
        EXPECT_TRUE (f.item (i)->getThumbnailFile().existsAsFile());
    }
}

TEST (Importer, aDanglingLinkAtTheFreeNameIsPassedOver)
{
    ImportFixture f;
    SharedMemoryFolder shm;
    const auto clip = copyOf ("audio_16bit.wav", shm.child ("clip.wav"));
    const auto link = f.library.child ("clip.wav");
    // A link to a missing target makes clip.wav look absent to an existence check, yet the name is
    // taken.
    ASSERT_EQ (::symlink ("/nonexistent/elsewhere.wav", link.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (f.importer.importFile (clip)) << f.importer.getErrorText();
    // The import moves on to clip(2).wav, leaving the link and its target as they were.
    EXPECT_EQ (f.item (0)->getFile().getFileName(), "clip(2).wav");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget().getFullPathName(), "/nonexistent/elsewhere.wav");
}

TEST (Importer, aClashNumberShortensALongNameKeepingItsExtension)
{
    // 253 bytes: "a" and 124 two-byte letters, then ".wav".
    juce::String stem ("a");
    for (int i = 0; i < 124; ++i)
        stem += juce::String::charToString ((juce::juce_wchar) 0xe9);
    const auto name = stem + ".wav";
    ASSERT_EQ (name.getNumBytesAsUTF8(), 253u);

    ImportFixture f;
    SharedMemoryFolder shm;
    const auto clip = copyOf ("audio_16bit.wav", shm.child (name));

    ASSERT_TRUE (f.importer.importFile (clip)) << f.importer.getErrorText();
    ASSERT_TRUE (f.importer.importFile (clip)) << f.importer.getErrorText();
    ASSERT_EQ (f.allMedia.size(), 2);

    EXPECT_EQ (f.item (0)->getFile().getFileName(), name);
    // Adding "(2)" would make 256 bytes. The test expects exactly one two-byte letter dropped: 247
    // + 3 + 4 = 254 bytes.
    const auto second = FileNames::nameOf (f.item (1)->getFile());
    EXPECT_LE (second.size(), FileNames::maxNameBytes);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (second.data(), (int) second.size())) << second;
    // The stem loses whole letters only: one byte would cut a letter in two.
    EXPECT_EQ (juce::String::fromUTF8 (second.data(), (int) second.size()), stem.dropLastCharacters (1) + "(2).wav");
    // The shortened copy still holds the whole clip.
    EXPECT_TRUE (f.item (1)->getFile().hasIdenticalContentTo (clip));
}

TEST (Importer, aThumbnailThatCannotBeWrittenIsReportedAndTheItemStays)
{
    for (const char* fixture : { "audio_16bit.wav", "video_h264_aac.mov" })
    {
        SCOPED_TRACE (fixture);
        ImportFixture f;
        TempFolder disk;
        // A file where the thumbnails' folder belongs.
        ASSERT_TRUE (f.library.child ("Thumbnails").replaceWithText ("in the way"));
        const auto clip = copyOf (fixture, disk.child (juce::String ("item") + juce::File (fixture).getFileExtension()));

        ASSERT_TRUE (f.importer.importFile (clip));
        ASSERT_EQ (f.allMedia.size(), 1);
        // The item is still added, and the error text is exactly one line of name and message.
        EXPECT_EQ (f.importer.getErrorText(), clip.getFileName() + ": Could not write thumbnail.");
    }
}

TEST (Importer, errorTextsHaveJapaneseEntries)
{
    // Loads the Japanese translation file from the source tree; false means keys are matched
    // case-sensitively.
    const juce::LocalisedStrings japanese (juce::File (juce::String (CORVELA_SOURCE_DIR) + "/app/resources/Localize/strings.trans"), false);
    const char* const texts[] = {
        "Could not open file.", "Could not write thumbnail.", "Could not make the library folder.",
        "Could not copy it into the library.", "It is not a regular file.", "No free name for the copy.",
        "The copy is not the size of the original.", "Error opening audio file.", "Error opening video. Not a regular file.",
    };
    for (const juce::String english : texts)
        EXPECT_NE (japanese.translate (english), english) << english << " has no Japanese entry";

    // The reason a copy failed reaches the user translated too.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (japanese));
    ImportFixture f;
    SharedMemoryFolder shm;
    const auto fifo = shm.child ("stream.wav");
    ASSERT_TRUE (makeFifo (fifo));
    EXPECT_TRUE (returnsWithoutAWriter (fifo, [&] { f.importer.importFile (fifo); }));
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    // The copy failure and its reason are each translated, then joined by a space after the file
    // name.
    EXPECT_EQ (f.importer.getErrorText(), "stream.wav: " + japanese.translate ("Could not copy it into the library.")
                                              + " " + japanese.translate ("It is not a regular file."));
}

// What a user may point the import at besides a clip: each is refused at once
// with a line naming it, and nothing of it reaches the library.
TEST (Importer, whatIsNotAFileOfItsOwnIsRefusedWithALineNamingIt)
{
    // make builds the odd entry and reports success, alsoOnRam says whether the RAM-drive case is
    // also tried, and reason is text the error line must contain.
    struct Odd { const char* name; std::function<bool (const juce::File&)> make; bool alsoOnRam; const char* reason; };
    const Odd odds[] = {
        // Read in place only: a copy would run for as long as the device gives.
        { "zeros.wav",  [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, false); }, false, "not a regular file" },
        { "zeros.mov",  [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, false); }, false, "not a regular file" },
        { "folder.mov", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, true, "not a regular file" },
        { "gone.wav",   [] (const juce::File&)   { return true; }, true, "No such file" },
    };

    for (const auto& odd : odds)
    {
        for (const bool onRam : { false, true })
        {
            // alsoOnRam is false for the /dev/zero links, which are tried on a disk only.
            if (onRam && ! odd.alsoOnRam)
                continue;
            SCOPED_TRACE (juce::String (odd.name) + (onRam ? " on a RAM drive" : " on a disk"));
            ImportFixture f;
            SharedMemoryFolder shm;
            TempFolder disk;
            const auto file = (onRam ? shm.get() : disk.get()).getChildFile (odd.name);
            // For gone.wav, make creates nothing, so the path does not exist.
            ASSERT_TRUE (odd.make (file));

            EXPECT_FALSE (f.importer.importFile (file));
            EXPECT_EQ (f.allMedia.size(), 0);
            const auto lines = juce::StringArray::fromLines (f.importer.getErrorText());
            ASSERT_EQ (lines.size(), 1) << f.importer.getErrorText();
            EXPECT_TRUE (lines[0].startsWith (juce::String (odd.name) + ": ")) << lines[0];
            // The reason may appear anywhere after the "name: " prefix.
            EXPECT_TRUE (lines[0].contains (odd.reason)) << lines[0];
            EXPECT_TRUE (f.libraryFiles().isEmpty());
        }
    }
}
