#include "library/FileAsset.h"
#include "library/ThumbnailUpdater.h"
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>

using testing_support::TempFolder;

#if defined (__SANITIZE_THREAD__)
// Debian's FFmpeg is not built for ThreadSanitizer: its decoder threads hand
// buffers over through atomics the sanitizer cannot see, so what happens inside
// those libraries is left out. The worker's own code stays fully checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libswscale.so\n"
           "called_from_lib:libswresample.so\n"
           "called_from_lib:libavformat.so\n";
}
#endif

namespace
{
    // Shared by the fake players of one test: what they were asked to do.
    struct FakeControl
    {
        std::atomic<int> opens { 0 };
        std::atomic<bool> releaseBlocked { false };
        std::atomic<int> blockedNow { 0 };
        double soundSeconds = 0.5;
    };

    // Opens any existing file; "throw*" clips throw while decoding and "block*"
    // clips hold the worker until released.
    class FakePlayer final : public IMediaPlayer
    {
    public:
        explicit FakePlayer (FakeControl& c) : control (c) {}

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
        juce::Image frame()
        {
            if (current.getFileName().startsWith ("throw"))
                throw std::runtime_error ("decoder failed");
            juce::Image image (juce::Image::ARGB, 64, 48, true);
            image.clear (image.getBounds(), juce::Colours::orange);
            return image;
        }
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            if (current.getFileName().startsWith ("throw"))
                throw std::runtime_error ("decoder failed");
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
        juce::Image getCurrentFrameImage() override { return player.frame(); }
        void setRenderingSound (bool) override      {}

    private:
        FakePlayer player;
    };

    // Counts assetChanged per id and checks the thread it arrives on.
    struct UpdateCounter : AssetCollectionListener
    {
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

    template <typename Condition>
    bool pumpUntil (Condition condition, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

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
        return [&control] { return std::make_unique<FakeThumbnailPlayer> (control); };
    }
}

TEST (ThumbnailUpdater, ThumbnailNameIsBaseNameAndCreationTime)
{
    TempFolder folder;
    const auto f = folder.child ("take01.mov");
    f.replaceWithText ("x");
    EXPECT_EQ (ThumbnailUpdater::thumbnailName (f),
               "take01" + juce::String (f.getCreationTime().toMilliseconds()) + ".jpg");
    EXPECT_EQ (ThumbnailUpdater::thumbnailName (folder.child ("gone.mov")), "gone0.jpg");
}

TEST (ThumbnailUpdater, PassMakesEachThumbnailOnceAndAnnouncesEachClipOnce)
{
    TempFolder folder;
    FakeControl control;
    AssetCollection camera;
    UpdateCounter counter;
    camera.addListener (&counter);

    for (auto* name : { "a.mov", "b.m4a", "c.wav", "d.mp3", "throw.mov" })
        camera.add (new FileAsset (makeClip (folder, name)));
    camera.add (new FileAsset (folder.child ("camera").getChildFile ("missing.mov")));

    const auto thumbs = folder.child ("TempThumbs");
    {
        ThumbnailUpdater updater (fakeFactory (control));
        updater.start (camera, thumbs);
        ASSERT_TRUE (pumpUntil ([&] { return counter.total == camera.size(); }));
        EXPECT_TRUE (updater.stop (5000));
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
        EXPECT_EQ (asset->getThumbnailFile() == thumb, expected[name]);
        if (expected[name])
            EXPECT_EQ (asset->getThumbnailImage().getWidth(), name == "a.mov" ? 64 : 1024);
    }
    EXPECT_EQ (thumbs.getNumberOfChildFiles (juce::File::findFiles, "*"), 3);   // no temporary files left

    // A second pass reuses every thumbnail and decodes nothing.
    const int opensBefore = control.opens;
    counter = {};
    ThumbnailUpdater again (fakeFactory (control));
    again.start (camera, thumbs);
    ASSERT_TRUE (pumpUntil ([&] { return counter.total == camera.size(); }));
    EXPECT_EQ (control.opens - opensBefore, 1);   // only the clip that never gets a picture
}

TEST (ThumbnailUpdater, ClearingTheCollectionMidPassIsSafe)
{
    TempFolder folder;
    FakeControl control;
    AssetCollection camera;
    UpdateCounter counter;
    camera.addListener (&counter);
    camera.add (new FileAsset (makeClip (folder, "block.mov")));
    for (int i = 0; i < 5; ++i)
        camera.add (new FileAsset (makeClip (folder, "clip" + juce::String (i) + ".mov")));

    ThumbnailUpdater updater (fakeFactory (control));
    updater.start (camera, folder.child ("TempThumbs"));
    ASSERT_TRUE (pumpUntil ([&] { return control.blockedNow == 1; }));

    camera.clear();
    control.releaseBlocked = true;
    ASSERT_TRUE (pumpUntil ([&] { return ! updater.isBusy(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (counter.total, 0);

    // Refilled with new items: a new start covers them.
    camera.add (new FileAsset (makeClip (folder, "clip0.mov")));
    updater.start (camera, folder.child ("TempThumbs"));
    ASSERT_TRUE (pumpUntil ([&] { return counter.total == 1; }));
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
        ASSERT_TRUE (pumpUntil ([&] { return control.blockedNow == 1; }));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (updater.stop (50));   // the clip in progress is still open
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0);

        control.releaseBlocked = true;
        // The destructor joins the worker once it lets go of that clip.
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (counter.total, 0);
    EXPECT_FALSE (folder.child ("TempThumbs").getChildFile (ThumbnailUpdater::thumbnailName (
        folder.child ("camera").getChildFile ("after.mov"))).exists());
}

TEST (ThumbnailUpdater, StopEndsALongSoundRenderPromptly)
{
    TempFolder folder;
    FakeControl control;
    control.soundSeconds = 1.0e6;   // far longer than the test may take
    AssetCollection camera;
    camera.add (new FileAsset (makeClip (folder, "long.m4a")));

    ThumbnailUpdater updater (fakeFactory (control));
    updater.start (camera, folder.child ("TempThumbs"));
    ASSERT_TRUE (pumpUntil ([&] { return control.opens == 1; }));
    juce::Thread::sleep (50);
    EXPECT_TRUE (updater.stop (5000));
    EXPECT_FALSE (updater.isBusy());
}

TEST (ThumbnailUpdater, ARelativeFolderIsRefused)
{
    FakeControl control;
    AssetCollection camera;
    camera.add (new FileAsset (juce::File ("/nonexistent/a.mov")));
    ThumbnailUpdater updater (fakeFactory (control));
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

    for (auto* name : { "video_h264_aac.mov", "video_nosound.mov", "audio_aac.m4a", "audio_16bit.wav" })
    {
        const auto copy = cameraFolder.getChildFile (name);
        ASSERT_TRUE (testing_support::mediaFile (name).copyFileTo (copy)) << name;
        camera.add (new FileAsset (copy));
    }
    cameraFolder.getChildFile ("broken.mov").replaceWithText ("not a movie");
    camera.add (new FileAsset (cameraFolder.getChildFile ("broken.mov")));

    std::atomic<int> players { 0 };
    auto countingFactory = [&players] { ++players; return createVideoThumbnailPlayer(); };
    const auto thumbs = folder.child ("TempThumbs");

    {
        ThumbnailUpdater updater (countingFactory);
        updater.start (camera, thumbs);
        ASSERT_TRUE (pumpUntil ([&] { return counter.total == camera.size(); }, 60000));
        EXPECT_TRUE (updater.stop (5000));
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
            EXPECT_EQ (image.getWidth(), 1024);
            EXPECT_EQ (image.getHeight(), 570);
            EXPECT_GT (image.getPixelAt (512, 285).getBrightness(), 0.2f);   // the tone draws bars
        }
    }

    // Everything is reused: the second pass decodes nothing but the broken clip.
    players = 0;
    counter = {};
    ThumbnailUpdater again (countingFactory);
    again.start (camera, thumbs);
    ASSERT_TRUE (pumpUntil ([&] { return counter.total == camera.size(); }, 60000));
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
        const auto copy = cameraFolder.getChildFile ("clip" + juce::String (i) + (i % 2 ? ".m4a" : ".mov"));
        testing_support::mediaFile (i % 2 ? "audio_aac.m4a" : "video_bframes.mov").copyFileTo (copy);
        camera.add (new FileAsset (copy));
    }

    ThumbnailUpdater updater;
    updater.start (camera, folder.child ("TempThumbs"));
    ASSERT_TRUE (pumpUntil ([&] { return counter.total >= 1; }, 60000));

    camera.clear();   // the pass goes on with its own copy; nothing reaches the gone items
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const bool idle = updater.stop (2000);
    const double waited = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_TRUE (idle);
    EXPECT_LT (waited, 2000.0);

    const int seen = counter.total;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (counter.total, seen);
    EXPECT_EQ (counter.calls[0], 0);   // never a notice for a missing item
}
