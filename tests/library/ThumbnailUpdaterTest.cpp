/*
 * Tests ThumbnailUpdater, which makes thumbnails for the clips of an AssetCollection and announces
 * each clip to the collection's listeners on the message thread. Most tests plug in fake players
 * through a PlayerFactory. These accept any existing file, throw for names starting with "throw",
 * hold the worker in open for names starting with "block" and report a set sound length; a
 * FakeControl shared by reference counts what they were asked to do. The tests check the thumbnail
 * name, reuse of existing files, replacement by rename, reading stored paths only from the library
 * folder, bounded stop, clearing mid pass, and splitting one collection over several updaters.
 */
#include "library/FileAsset.h"
#include "library/ThumbnailUpdater.h"
#include "support/TestEnvironment.h"
#include "support/FfmpegTsanSuppressions.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempFolder;

namespace
{
    // Shared by the fake players of one test: what they were asked to do.
    struct FakeControl
    {
        // Counts every open call, including those for missing files, so a pass that only reuses
        // thumbnails leaves it unchanged.
        std::atomic<int> opens { 0 };
        // Set by the test to let every block clip's open return.
        std::atomic<bool> releaseBlocked { false };
        // Number of calls held inside a block clip's open right now; the tests wait for it to
        // reach 1 before acting.
        std::atomic<int> blockedNow { 0 };
        // Audio blocks served so far; also the index handed to onBlock.
        std::atomic<int> blocks { 0 };
        // The length getLength reports; at the fake's 8000 Hz, 0.5 s is 4000 samples.
        double soundSeconds = 0.5;
        std::function<void (int)> onBlock;   // called with each block's index
    };

    // Opens any existing file; "throw*" clips throw while decoding and "block*"
    // clips hold the worker until released.
    class FakePlayer final : public IMediaPlayer
    {
    public:
        explicit FakePlayer (FakeControl& c) : control (c) {}

        // error is written through without a null check, so callers must pass a real string. Block
        // clips spin here, polling every millisecond, until releaseBlocked is set, with the clip
        // already recorded as current.
        bool open (const juce::File& file, std::string* error) override
        {
            ++control.opens;
            if (! file.existsAsFile()) { *error = "missing"; return false; }
            current = file;
            if (file.getFileName().startsWith ("block"))
            {
                ++control.blockedNow;
                while (! control.releaseBlocked)
                    juce::Thread::sleep (1);
                --control.blockedNow;
            }
            return true;
        }
        // Only FakeThumbnailPlayer::firstPicture calls this. It gives a solid orange 64 x 48
        // picture, the size the tests expect for a picture made from a clip.
        juce::Image frame()
        {
            if (current.getFileName().startsWith ("throw"))
                throw std::runtime_error ("decoder failed");
            juce::Image image (juce::Image::ARGB, 64, 48, true);
            image.clear (image.getBounds(), juce::Colours::orange);
            return image;
        }
        // Fills every channel with a square wave alternating -0.5 and 0.5 sample by sample from
        // startSample; the counter is read before onBlock runs, so the first block has index 0.
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            if (current.getFileName().startsWith ("throw"))
                throw std::runtime_error ("decoder failed");
            const int index = control.blocks++;
            if (control.onBlock)
                control.onBlock (index);
            for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
                for (int i = 0; i < info.numSamples; ++i)
                    info.buffer->setSample (ch, info.startSample + i, (i % 2) ? 0.5f : -0.5f);
        }
        MediaInfo getInfo() override
        {
            MediaInfo info;
            info.sampleRate = 8000;
            info.numChannels = 1;
            info.bitsPerSample = 32;   // not a size the WAV writer takes for ints
            return info;
        }
        double getLength() override                 { return control.soundSeconds; }
        // Clears current, so later frame or block calls see no name starting with "throw".
        void close() override                       { current = juce::File(); }
        void prepareToPlay (int, double) override   {}
        void releaseResources() override            {}
        bool canPlay (const juce::File&) override   { return true; }
        int getMediaType() override                 { return 0; }
        void play() override                        {}
        void stop() override                        {}
        bool isPlaying() override                   { return false; }
        void playWithStep (int) override            {}
        void setTrimStart (double) override         {}
        double getTrimStart() override              { return 0; }
        void setTrimEnd (double) override           {}
        double getTrimEnd() override                { return 0; }
        double getPosition() override               { return 0; }
        void setPosition (double) override          {}
        void setGain (float) override               {}
        float getGain() override                    { return 1; }

    private:
        FakeControl& control;
        juce::File current;
    };

    class FakeThumbnailPlayer final : public ThumbnailPlayer
    {
    public:
        explicit FakeThumbnailPlayer (FakeControl& c) : player (c) {}
        IMediaPlayer& getPlayer() override          { return player; }
        void setRenderingSound (bool) override      {}

        // Ignores the second argument and makes the picture at once: open, one frame, close. When
        // frame throws, the exception passes on to the caller.
        juce::Image firstPicture (const juce::File& clip, const std::function<bool()>&) override
        {
            std::string error;
            if (! player.open (clip, &error))
                return {};
            auto picture = player.frame();
            player.close();
            return picture;
        }

    private:
        FakePlayer player;
    };

    // Counts assetChanged per id and checks the thread it arrives on.
    struct UpdateCounter : AssetCollectionListener
    {
        // A null asset is counted under id 0, which the real-pass test requires to stay at zero.
        void assetChanged (Asset* a) override
        {
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++calls[a == nullptr ? 0 : a->getAssetId()];
            ++total;
        }
        std::map<int, int> calls;
        int total = 0;
        bool onMessageThread = true;
    };

    using testing_support::dispatchUntil;

    // Names ending in .wav get a copy of a real WAV test file. Every other name gets a short text
    // file, which the fake player accepts because it only checks that the file exists.
    juce::File makeClip (const TempFolder& folder, const juce::String& name)
    {
        auto f = folder.child ("camera").getChildFile (name);
        f.getParentDirectory().createDirectory();
        if (name.endsWith (".wav"))
            testing_support::mediaFile ("audio_16bit.wav").copyFileTo (f);
        else
            f.replaceWithText ("clip");
        return f;
    }

    ThumbnailUpdater::PlayerFactory fakeFactory (FakeControl& control)
    {
        // Each call makes a new player over the same FakeControl, captured by reference, so
        // control must outlive every updater and player made from it.
        return [&control] { return std::make_unique<FakeThumbnailPlayer> (control); };
    }
}

TEST (ThumbnailUpdater, ThumbnailNameIsBaseNameAndCreationTime)
{
    TempFolder folder;
    const auto f = folder.child ("take01.mov");
    f.replaceWithText ("x");
    // Base name, then creation time in milliseconds, then .jpg: take01 created at t ms becomes
    // "take01" followed by t and ".jpg".
    EXPECT_EQ (ThumbnailUpdater::thumbnailName (f),
               "take01" + juce::String (f.getCreationTime().toMilliseconds()) + ".jpg");
    // A missing file's creation time reads as 0 ms, giving "gone0.jpg".
    EXPECT_EQ (ThumbnailUpdater::thumbnailName (folder.child ("gone.mov")), "gone0.jpg");
}

TEST (ThumbnailUpdater, PassMakesEachThumbnailOnceAndAnnouncesEachClipOnce)
{
    TempFolder folder;
    FakeControl control;
    AssetCollection camera;
    UpdateCounter counter;
    camera.addListener (&counter);

    // a.mov is expected to get the fake's 64-wide frame and b.m4a and c.wav a waveform. d.mp3,
    // throw.mov and the missing clip get no thumbnail, yet every clip, failed or not, is announced
    // once.
    for (auto* name : { "a.mov", "b.m4a", "c.wav", "d.mp3", "throw.mov" })
        camera.add (new FileAsset (makeClip (folder, name)));
    // Added with no file on disk, so the fake's open fails for it.
    camera.add (new FileAsset (folder.child ("camera").getChildFile ("missing.mov")));

    const auto thumbs = folder.child ("TempThumbs");
    {
        ThumbnailUpdater updater (fakeFactory (control));
        updater.start (camera, thumbs);
        // Reaching camera.size() relies on failed clips being announced too.
        ASSERT_TRUE (dispatchUntil ([&] { return counter.total == camera.size(); }));
        EXPECT_TRUE (updater.stop ((int) testing_support::hangGuard.count()));
    }

    EXPECT_TRUE (counter.onMessageThread);
    for (int i = 0; i < camera.size(); ++i)
        EXPECT_EQ (counter.calls[camera.getAsset (i)->getAssetId()], 1);

    std::map<juce::String, bool> expected { { "a.mov", true }, { "b.m4a", true }, { "c.wav", true },
                                            { "d.mp3", false }, { "throw.mov", false }, { "missing.mov", false } };
    for (int i = 0; i < camera.size(); ++i)
    {
        auto* asset = dynamic_cast<FileAsset*> (camera.getAsset (i));
        const auto name = asset->getFile().getFileName();
        const auto thumb = thumbs.getChildFile (ThumbnailUpdater::thumbnailName (asset->getFile()));
        SCOPED_TRACE (name);
        EXPECT_EQ (thumb.existsAsFile(), expected[name]);
        // The asset's thumbnail file is set exactly when its file was written.
        EXPECT_EQ (asset->getThumbnailFile() == thumb, expected[name]);
        if (expected[name])
            EXPECT_EQ (asset->getThumbnailImage().getWidth(), name == "a.mov" ? 64 : 512);   // waveforms read back at half size
    }
    // Three thumbnails were made, so a count of three means no temporary or partial file remains
    // beside them.
    EXPECT_EQ (thumbs.getNumberOfChildFiles (juce::File::findFiles, "*"), 3);   // no temporary files left

    // A second pass reuses every thumbnail and decodes nothing.
    const int opensBefore = control.opens;
    // Resets the counts; the same object stays registered as a listener.
    counter = {};
    ThumbnailUpdater again (fakeFactory (control));
    again.start (camera, thumbs);
    ASSERT_TRUE (dispatchUntil ([&] { return counter.total == camera.size(); }));
    // Reused thumbnails cause no opens; of the three clips without one, the test expects exactly
    // one open.
    EXPECT_EQ (control.opens - opensBefore, 1);   // only the clip that never gets a picture
}

TEST (ThumbnailUpdater, ClearingTheCollectionMidPassIsSafe)
{
    TempFolder folder;
    FakeControl control;
    AssetCollection camera;
    UpdateCounter counter;
    camera.addListener (&counter);
    // Listed first, so the worker blocks on it before reaching the other five.
    camera.add (new FileAsset (makeClip (folder, "block.mov")));
    for (int i = 0; i < 5; ++i)
        camera.add (new FileAsset (makeClip (folder, "clip" + juce::String (i) + ".mov")));

    ThumbnailUpdater updater (fakeFactory (control));
    updater.start (camera, folder.child ("TempThumbs"));
    ASSERT_TRUE (dispatchUntil ([&] { return control.blockedNow == 1; }));

    // The collection is emptied while the worker is still held in block.mov; releasing it
    // afterwards lets the pass end without any notice reaching the removed items.
    camera.clear();
    control.releaseBlocked = true;
    ASSERT_TRUE (dispatchUntil ([&] { return ! updater.isBusy(); }));
    // An extra 50 ms of message loop, so a notice posted just before the worker ended would still
    // be counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (counter.total, 0);

    // Refilled with new items: a new start covers them.
    camera.add (new FileAsset (makeClip (folder, "clip0.mov")));
    updater.start (camera, folder.child ("TempThumbs"));
    ASSERT_TRUE (dispatchUntil ([&] { return counter.total == 1; }));
}

TEST (ThumbnailUpdater, StopWaitsBoundedAndNeverKills)
{
    TempFolder folder;
    FakeControl control;
    AssetCollection camera;
    UpdateCounter counter;
    camera.addListener (&counter);
    camera.add (new FileAsset (makeClip (folder, "block.mov")));
    camera.add (new FileAsset (makeClip (folder, "after.mov")));

    {
        ThumbnailUpdater updater (fakeFactory (control));
        updater.start (camera, folder.child ("TempThumbs"));
        ASSERT_TRUE (dispatchUntil ([&] { return control.blockedNow == 1; }));

        // The clip in progress stays open until after this returns: a stop that
        // waited past its bound for the worker would never return.
        EXPECT_FALSE (updater.stop (50));

        control.releaseBlocked = true;
        // The destructor joins the worker once it lets go of that clip.
    }

    // No notice is posted. The blocked clip ended after stop, and after.mov, next in line, was
    // never started, as its missing thumbnail shows.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (counter.total, 0);
    EXPECT_FALSE (folder.child ("TempThumbs").getChildFile (ThumbnailUpdater::thumbnailName (
        folder.child ("camera").getChildFile ("after.mov"))).exists());
}

TEST (ThumbnailUpdater, StopEndsALongSoundRenderPromptly)
{
    TempFolder folder;
    FakeControl control;
    // At 8000 Hz, a million seconds is 8 billion samples, so only stop can end the render within
    // the test.
    control.soundSeconds = 1.0e6;   // far longer than the test may take
    AssetCollection camera;
    camera.add (new FileAsset (makeClip (folder, "long.m4a")));

    ThumbnailUpdater updater (fakeFactory (control));
    updater.start (camera, folder.child ("TempThumbs"));
    // Waits for the sound clip to be opened, then gives the render 50 ms to get under way before
    // stop is called.
    ASSERT_TRUE (dispatchUntil ([&] { return control.opens == 1; }));
    juce::Thread::sleep (50);
    EXPECT_TRUE (updater.stop ((int) testing_support::hangGuard.count()));
    EXPECT_FALSE (updater.isBusy());
}

TEST (ThumbnailUpdater, ARelativeFolderIsRefused)
{
    FakeControl control;
    AssetCollection camera;
    camera.add (new FileAsset (juce::File ("/nonexistent/a.mov")));
    ThumbnailUpdater updater (fakeFactory (control));
    // juce::File() has an empty path; the test expects no pass to start and no player to be
    // opened.
    updater.start (camera, juce::File());
    EXPECT_FALSE (updater.isBusy());
    EXPECT_EQ (control.opens, 0);
}

TEST (ThumbnailUpdater, RealPlayerMakesPicturesOfGeneratedClips)
{
    TempFolder folder;
    const auto cameraFolder = folder.child ("camera");
    cameraFolder.createDirectory();
    AssetCollection camera;
    UpdateCounter counter;
    camera.addListener (&counter);

    // Real media copied from the test media folder, plus broken.mov, a text file that is not a
    // movie.
    for (auto* name : { "video_h264_aac.mov", "video_nosound.mov", "audio_aac.m4a", "audio_16bit.wav" })
    {
        const auto copy = cameraFolder.getChildFile (name);
        ASSERT_TRUE (testing_support::mediaFile (name).copyFileTo (copy)) << name;
        camera.add (new FileAsset (copy));
    }
    cameraFolder.getChildFile ("broken.mov").replaceWithText ("not a movie");
    camera.add (new FileAsset (cameraFolder.getChildFile ("broken.mov")));

    std::atomic<int> players { 0 };
    // Counts the players the updater creates, one per factory call, to show whether a pass decoded
    // anything.
    auto countingFactory = [&players] { ++players; return createVideoThumbnailPlayer(); };
    const auto thumbs = folder.child ("TempThumbs");

    {
        ThumbnailUpdater updater (countingFactory);
        updater.start (camera, thumbs);
        ASSERT_TRUE (dispatchUntil ([&] { return counter.total == camera.size(); }));
        EXPECT_TRUE (updater.stop ((int) testing_support::hangGuard.count()));
    }

    EXPECT_TRUE (counter.onMessageThread);
    for (int i = 0; i < camera.size(); ++i)
    {
        auto* asset = dynamic_cast<FileAsset*> (camera.getAsset (i));
        const auto name = asset->getFile().getFileName();
        SCOPED_TRACE (name);
        EXPECT_EQ (counter.calls[asset->getAssetId()], 1);

        const auto thumb = thumbs.getChildFile (ThumbnailUpdater::thumbnailName (asset->getFile()));
        const bool expectPicture = name != "broken.mov";
        ASSERT_EQ (thumb.existsAsFile(), expectPicture);
        if (! expectPicture)
            continue;

        const auto image = asset->getThumbnailImage();
        EXPECT_EQ (asset->getThumbnailFile(), thumb);
        if (name.endsWith (".mov"))
        {
            EXPECT_EQ (image.getWidth(), 320);
            EXPECT_EQ (image.getHeight(), 240);
        }
        else
        {
            // The 1024 x 570 waveform file, read back at half size.
            EXPECT_EQ (image.getWidth(), 512);
            EXPECT_EQ (image.getHeight(), 285);
            EXPECT_GT (image.getPixelAt (256, 142).getBrightness(), 0.2f);   // the tone draws bars
        }
    }

    // Everything is reused: the second pass decodes nothing but the broken clip.
    players = 0;
    counter = {};
    ThumbnailUpdater again (countingFactory);
    again.start (camera, thumbs);
    ASSERT_TRUE (dispatchUntil ([&] { return counter.total == camera.size(); }));
    // At most one player, for broken.mov, since every other clip already has a thumbnail.
    EXPECT_LE (players.load(), 1);
}

TEST (ThumbnailUpdater, StopDuringARealPassReturnsPromptlyAndClearingIsSafe)
{
    TempFolder folder;
    const auto cameraFolder = folder.child ("camera");
    cameraFolder.createDirectory();
    AssetCollection camera;
    UpdateCounter counter;
    camera.addListener (&counter);

    for (int i = 0; i < 12; ++i)
    {
        // Odd i gives an m4a copy and even i a mov copy of the B-frame video: clip0.mov, clip1.m4a
        // and so on up to clip11.m4a.
        const auto copy = cameraFolder.getChildFile ("clip" + juce::String (i) + (i % 2 ? ".m4a" : ".mov"));
        testing_support::mediaFile (i % 2 ? "audio_aac.m4a" : "video_bframes.mov").copyFileTo (copy);
        camera.add (new FileAsset (copy));
    }

    // Constructed with no factory argument here.
    ThumbnailUpdater updater;
    updater.start (camera, folder.child ("TempThumbs"));
    ASSERT_TRUE (dispatchUntil ([&] { return counter.total >= 1; }));

    camera.clear();   // the pass goes on with its own copy; nothing reaches the gone items
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The bound only guards against a hang: the clip in progress may take its time.
    EXPECT_TRUE (updater.stop ((int) testing_support::hangGuard.count()));

    const int seen = counter.total;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // No notice may arrive after stop has returned, even with 100 ms more of message loop.
    EXPECT_EQ (counter.total, seen);
    EXPECT_EQ (counter.calls[0], 0);   // never a notice for a missing item
}

namespace
{
    // A 40 x 30 single-colour JPEG, so a reused one is recognised by its width of 40.
    juce::MemoryBlock smallJpeg (juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 40, 30, true);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    // Large and busy enough that half of it ends inside the picture data:
    // the way a thumbnail cut short by a crash looks.
    juce::MemoryBlock detailedJpeg()
    {
        // Random pixels from seed 7 make the compressed data long enough that half the file ends
        // inside it.
        juce::Image image (juce::Image::RGB, 320, 240, true);
        juce::Random random (7);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    ino_t inodeOf (const juce::File& f)
    {
        struct stat info {};
        // Gives 0 when stat fails, so two missing files would compare equal.
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
    }

    // A library item as the library file gives it: its thumbnail path unread.
    FileAsset* storedItem (int id, const juce::File& media, const juce::File& thumbnail)
    {
        // Builds the node readFrom reads: id, name, thumburl for the thumbnail path and url for
        // the media path. The item is returned as a raw pointer, the form in which these tests
        // pass it to add.
        juce::ValueTree node ("Asset");
        node.setProperty ("id", id, nullptr);
        node.setProperty ("name", media.getFileName(), nullptr);
        node.setProperty ("thumburl", thumbnail.getFullPathName(), nullptr);
        node.setProperty ("url", media.getFullPathName(), nullptr);
        auto* item = new FileAsset();
        item->readFrom (node);
        return item;
    }
}

TEST (ThumbnailUpdater, AnExistingThumbnailIsReusedOnlyWhenItDecodesAndIsReplacedByRename)
{
    const auto good = smallJpeg (juce::Colours::green);
    const auto detailed = detailedJpeg();

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> prepare;
        bool decodes;        // the existing file is reused
        bool remade;         // a new picture from the clip (the fake's 64 x 48 frame)
    };

    // A whole file is reused with no open. A cut-short or empty file is remade from the clip. A
    // folder with the thumbnail's name is left alone: no clip is opened and the asset gets no
    // thumbnail file.
    const Case cases[] = {
        { "a whole thumbnail", [&] (const juce::File& f) { f.replaceWithData (good.getData(), good.getSize()); }, true, false },
        { "cut short by a crash", [&] (const juce::File& f) { f.replaceWithData (detailed.getData(), detailed.getSize() / 2); }, false, true },
        { "empty", [] (const juce::File& f) { f.create(); }, false, true },
        { "a folder in its place", [] (const juce::File& f) { f.createDirectory(); }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        FakeControl control;
        AssetCollection camera;
        UpdateCounter counter;
        camera.addListener (&counter);
        const auto clip = makeClip (folder, "CLIP0001.MOV");
        camera.add (new FileAsset (clip));

        const auto thumbs = folder.child ("TempThumbs");
        thumbs.createDirectory();
        const auto thumb = thumbs.getChildFile (ThumbnailUpdater::thumbnailName (clip));
        c.prepare (thumb);

        // A second name for the old file: a rename leaves it as it was, a
        // write in place would change it too.
        const auto witness = folder.child ("witness");
        // A hard link works only for a regular file, so the folder case stays unlinked; link
        // returns 0 on success.
        const bool linked = thumb.existsAsFile()
                            && ::link (thumb.getFullPathName().toRawUTF8(), witness.getFullPathName().toRawUTF8()) == 0;
        juce::MemoryBlock before;
        // Holds the old content, for comparison with the witness after a remake.
        thumb.loadFileAsData (before);

        ThumbnailUpdater updater (fakeFactory (control));
        updater.start (camera, thumbs);
        ASSERT_TRUE (dispatchUntil ([&] { return counter.total == 1; }));
        ASSERT_TRUE (updater.stop ((int) testing_support::hangGuard.count()));

        auto* asset = camera.getAsset (0);
        const auto picture = asset->getThumbnailImage();
        // Reuse must not open the clip; a remake opens it once.
        EXPECT_EQ (control.opens.load(), c.remade ? 1 : 0);

        if (c.decodes)
        {
            EXPECT_EQ (asset->getThumbnailFile(), thumb);
            EXPECT_EQ (picture.getWidth(), 40);
        }
        else if (c.remade)
        {
            EXPECT_EQ (asset->getThumbnailFile(), thumb);
            ASSERT_EQ (picture.getWidth(), 64);
            EXPECT_GT (picture.getPixelAt (32, 24).getRed(), 200);   // the fake's orange frame
            ASSERT_TRUE (linked);
            juce::MemoryBlock witnessed;
            witness.loadFileAsData (witnessed);
            // The witness still holds the old bytes and the thumbnail has a new inode, so the new
            // picture replaced the old file by rename instead of being written into it.
            EXPECT_EQ (witnessed, before);
            EXPECT_NE (inodeOf (thumb), inodeOf (witness));
        }
        else
        {
            EXPECT_EQ (asset->getThumbnailFile(), juce::File());
            EXPECT_TRUE (thumb.isDirectory());
        }

        // Nothing but thumbnails is left in the folder.
        for (const auto& entry : juce::RangedDirectoryIterator (thumbs, false, "*", juce::File::findFilesAndDirectories))
            EXPECT_EQ (entry.getFile(), thumb);
    }
}

TEST (ThumbnailUpdater, StoredThumbnailsAreReadOnlyFromTheLibraryFolderAndBrokenOnesMadeAgain)
{
    TempFolder folder;
    FakeControl control;
    const auto thumbs = folder.child ("Thumbnails");
    thumbs.createDirectory();
    const auto outside = folder.child ("elsewhere");
    outside.createDirectory();
    const auto good = smallJpeg (juce::Colours::green);
    const auto detailed = detailedJpeg();

    struct Case
    {
        const char* what;
        juce::File thumbnail;
        std::function<void()> prepare;
        int width;        // of the picture afterwards; 0: the built-in picture stays
        bool announced;
    };

    auto inFolder = [&] (const char* name) { return thumbs.getChildFile (name); };

    // Only a stored path directly inside Thumbnails is read. A whole file there shows its 40-wide
    // picture, and a truncated file or a FIFO there is replaced by the fake's 64-wide frame. A
    // missing file, anything outside, a device and an empty path keep the 1024-wide built-in
    // picture and are not announced.
    const Case cases[] = {
        { "whole, in the folder", inFolder ("img1.jpg"),
          [&] { inFolder ("img1.jpg").replaceWithData (good.getData(), good.getSize()); }, 40, true },
        { "truncated, in the folder: made again", inFolder ("img2.jpg"),
          [&] { inFolder ("img2.jpg").replaceWithData (detailed.getData(), detailed.getSize() / 2); }, 64, true },
        { "a FIFO in the folder: never opened for reading, replaced", inFolder ("img3.jpg"),
          [&] { ::mkfifo (inFolder ("img3.jpg").getFullPathName().toRawUTF8(), 0600); }, 64, true },
        { "missing: keeps the built-in picture", inFolder ("img4.jpg"), [] {}, 0, false },
        { "whole, but outside the folder", outside.getChildFile ("img5.jpg"),
          [&] { outside.getChildFile ("img5.jpg").replaceWithData (good.getData(), good.getSize()); }, 0, false },
        { "truncated outside the folder: neither read nor written", outside.getChildFile ("img6.jpg"),
          [&] { outside.getChildFile ("img6.jpg").replaceWithData (good.getData(), 100); }, 0, false },
        { "a device", juce::File ("/dev/zero"), [] {}, 0, false },
        { "no thumbnail", juce::File(), [] {}, 0, false },
    };

    AssetCollection library;
    UpdateCounter counter;
    library.addListener (&counter);
    int id = 1;
    for (const auto& c : cases)
    {
        c.prepare();
        // Each item gets its own clip in the camera folder and the thumbnail path from its case,
        // left unread until the pass.
        library.add (storedItem (id++, makeClip (folder, "clip" + juce::String (id) + ".mov"), c.thumbnail));
    }

    // Loading reads no picture: every item shows its built-in one until the pass.
    for (int i = 0; i < library.size(); ++i)
        EXPECT_EQ (library.getAsset (i)->getThumbnailImage().getWidth(), 1024);

    ThumbnailUpdater updater (fakeFactory (control));
    // startStored takes the collection and the folder that stored thumbnails must lie directly in.
    updater.startStored (library, thumbs);
    ASSERT_TRUE (dispatchUntil ([&] { return ! updater.isBusy(); }));
    // An extra 50 ms, so a notice posted just before the updater went idle is counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.what);
        auto* asset = library.getAsset ((int) i);
        EXPECT_EQ (asset->getThumbnailImage().getWidth(), c.width == 0 ? 1024 : c.width);
        EXPECT_EQ (counter.calls[asset->getAssetId()], c.announced ? 1 : 0);
        EXPECT_EQ (asset->getThumbnailFile(), c.thumbnail);   // the stored path is kept either way
    }

    juce::MemoryBlock untouched;
    outside.getChildFile ("img6.jpg").loadFileAsData (untouched);
    // The truncated file outside the folder still has the 100 bytes it was written with: the pass
    // neither remade nor rewrote it.
    EXPECT_EQ (untouched.getSize(), 100u);
}

TEST (ThumbnailUpdater, AnHourOfM4aSoundIsDrawnWithoutATemporarySoundFile)
{
    TempFolder folder;
    FakeControl control;
    control.soundSeconds = 3600.0;   // at the fake's 8000 Hz: 28.8 million samples
    AssetCollection camera;
    UpdateCounter counter;
    camera.addListener (&counter);
    camera.add (new FileAsset (makeClip (folder, "voice.m4a")));

    // Files in the temporary folder before the render: any new large one is
    // a copy of the sound.
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    std::set<juce::String> existing;
    for (const auto& entry : juce::RangedDirectoryIterator (temporary, false, "*", juce::File::findFiles))
        existing.insert (entry.getFile().getFullPathName());

    std::atomic<juce::int64> largestNewFile { 0 };
    // Runs on each audio block. Only at indices 1999, 3999, 5999 and so on does it scan the
    // temporary folder for new temp_* files and keep the largest size seen.
    control.onBlock = [&] (int blockIndex)
    {
        if (blockIndex % 2000 != 1999)
            return;
        for (const auto& entry : juce::RangedDirectoryIterator (temporary, false, "temp_*", juce::File::findFiles))
            if (existing.count (entry.getFile().getFullPathName()) == 0)
                largestNewFile = juce::jmax (largestNewFile.load(), entry.getFileSize());
    };

    ThumbnailUpdater updater (fakeFactory (control));
    updater.start (camera, folder.child ("TempThumbs"));
    // 120 seconds allowed, as 28.8 million samples pass through the fake.
    ASSERT_TRUE (dispatchUntil ([&] { return counter.total == 1; }, std::chrono::milliseconds (120000)));

    // No new temp_* file reached 1 MiB while the sound was drawn.
    EXPECT_LT (largestNewFile.load(), 1024 * 1024);
    // (int) (3600 * 8000 / 4096) is 7031, so at least that many blocks must have been served: the
    // whole hour was read, in blocks averaging at most 4096 samples.
    EXPECT_GE (control.blocks.load(), (int) (3600.0 * 8000 / 4096));
    const auto picture = camera.getAsset (0)->getThumbnailImage();   // read back at half size
    EXPECT_EQ (picture.getWidth(), 512);
    EXPECT_EQ (picture.getHeight(), 285);
    EXPECT_GT (picture.getPixelAt (350, 142).getBrightness(), 0.2f);   // the fake's +-0.5 square wave
    EXPECT_LT (picture.getPixelAt (350, 50).getBrightness(), 0.05f);   // half scale: no bar that high
}

TEST (ThumbnailUpdater, UpdatersSideBySideShareTheItemsWithoutOverlap)
{
    TempFolder folder;
    FakeControl control;
    const auto thumbs = folder.child ("Thumbnails");
    thumbs.createDirectory();
    const auto jpeg = smallJpeg (juce::Colours::green);

    AssetCollection library;
    UpdateCounter counter;
    library.addListener (&counter);
    for (int id = 1; id <= 7; ++id)
    {
        const auto thumb = thumbs.getChildFile ("img" + juce::String (id) + ".jpg");
        thumb.replaceWithData (jpeg.getData(), jpeg.getSize());
        // The media files m1.mov to m7.mov are not created, so only the stored thumbnails can give
        // these items pictures.
        library.add (storedItem (id, folder.child ("m" + juce::String (id) + ".mov"), thumb));
    }

    const int parts = 3;
    std::vector<std::unique_ptr<ThumbnailUpdater>> updaters;
    for (int part = 0; part < parts; ++part)
    {
        updaters.push_back (std::make_unique<ThumbnailUpdater> (fakeFactory (control)));
        // Each updater gets its part index out of three; the seven items are expected to be split
        // among them, with no item handled twice.
        updaters.back()->startStored (library, thumbs, part, parts);
    }

    ASSERT_TRUE (dispatchUntil ([&] { return counter.total == library.size(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The extra loop gives a second notice for any item time to arrive; the total must not grow
    // past seven.
    EXPECT_EQ (counter.total, library.size());
    for (int i = 0; i < library.size(); ++i)
    {
        EXPECT_EQ (counter.calls[library.getAsset (i)->getAssetId()], 1);
        // Every item shows its reused 40-wide picture, whichever updater handled it.
        EXPECT_EQ (library.getAsset (i)->getThumbnailImage().getWidth(), 40);
    }
}
