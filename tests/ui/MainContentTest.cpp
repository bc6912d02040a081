/*
 * Tests the main content component: its layout at two sizes, which header buttons each screen
 * shows, the audio path from the device to the current player, taking over and giving back that
 * output, transport state changes, camera mode, and teardown order. ContentFixture builds the
 * content with no audio device and reaches its private members through MainContentTestSeam.
 * ConstantPlayer is installed as the current player, so each pulled block shows whether the
 * player's sound reached the buffer. Its hold hook lets a test keep the device thread inside a
 * block while another thread calls takeOverAudio.
 */
#include "MainContentTestSeam.h"
#include "UiTestSupport.h"

#include "core/CameraConnectionPath.h"
#include "ui/CommandManager.h"
#include "ui/MainContentComponent.h"
#include "ui/editor/VideoPlayerComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace ui_testing;

namespace
{
    /*  A player whose sound is a constant, and which can hold the thread
        pulling a block until the test lets it go. */
    class ConstantPlayer final : public IMediaPlayer
    {
    public:
        void prepareToPlay (int, double) override {}
        void releaseResources() override {}
        // Sets inBlock for the span of the call and runs the hold hook before filling. A held
        // device thread therefore stays inside the player while the test's callback runs. Each
        // channel is filled with 0.25 from startSample for numSamples samples.
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            inBlock = true;
            if (holdBlock)
                onHeldBlock();
            for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (info.buffer->getWritePointer (ch, info.startSample), 0.25f, info.numSamples);
            inBlock = false;
        }

        bool open (const juce::File&, std::string*) override   { return true; }
        void close() override {}
        bool canPlay (const juce::File&) override              { return true; }
        MediaInfo getInfo() override                           { return {}; }
        int getMediaType() override                            { return 1; }
        // The plays and stops counters are read by the transport state test.
        void play() override                                   { ++plays; }
        void stop() override                                   { ++stops; }
        bool isPlaying() override                              { return false; }
        void playWithStep (int) override {}
        void setTrimStart (double) override {}
        double getTrimStart() override                         { return 0; }
        void setTrimEnd (double) override {}
        double getTrimEnd() override                           { return 0; }
        double getPosition() override                          { return 0; }
        void setPosition (double) override {}
        double getLength() override                            { return 0; }
        void setGain (float) override {}
        float getGain() override                               { return 1; }

        // These are atomic because the device thread and the test threads read them at the same
        // time.
        std::atomic<bool> inBlock { false }, holdBlock { false };
        std::function<void()> onHeldBlock;
        int plays = 0, stops = 0;
    };

    // Returns true only if every sample of every channel equals the value, which is also true for
    // a buffer with no samples.
    bool allSamplesAre (const juce::AudioBuffer<float>& buffer, float value)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (buffer.getSample (ch, i) != value)
                    return false;
        return true;
    }

    // Fills the buffer with 0.9 first, so a block the content leaves untouched shows as neither
    // silence nor the player's sound. It returns 0 for silence, 0.25 for the player's sound, and
    // -1 for any other result, stale sound included.
    float pullOneBlock (MainContentComponent& content)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.9f, 256);   // stale sound
        content.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        return allSamplesAre (buffer, 0.0f) ? 0.0f : allSamplesAre (buffer, 0.25f) ? 0.25f : -1.0f;
    }

    // The member order follows the same rule as LibraryActions: commands outlives content, and the
    // seam goes first.
    struct ContentFixture : ::testing::Test
    {
        ScopedSettings settings;
        CommandManagerAfterContent commands;
        MainContentComponent content { MainContentComponent::AudioDevice::none };
        MainContentTestSeam seam { content };
    };
}

using MainContent = ContentFixture;

// The nav bar is 41 high. The browser fills the rest of the height (600 - 41 = 559), and the
// toolbar takes the bottom 50. The editor lies between them (550 - 41 = 509). The buttons are
// 41-pixel squares: add sits at w - 81, and settings and edit share w - 41, since they are never
// shown together. The title starts at 100 and is w - 200 wide, so 840 at 1040 and 1401 at the odd
// width 1601.
TEST_F (MainContent, theLayoutFollowsTheWidth)
{
    struct Row { int w, h; juce::Rectangle<int> nav, browser, toolbar, editor, back, add, settingsButton, edit, title; };
    const Row rows[] {
        { 1040, 600, { 0, 0, 1040, 41 }, { 0, 41, 1040, 559 }, { 0, 550, 1040, 50 }, { 0, 41, 1040, 509 },
                     { 0, 0, 41, 41 }, { 959, 0, 41, 41 }, { 999, 0, 41, 41 }, { 999, 0, 41, 41 }, { 100, 10, 840, 20 } },
        { 1601, 900, { 0, 0, 1601, 41 }, { 0, 41, 1601, 859 }, { 0, 850, 1601, 50 }, { 0, 41, 1601, 809 },
                     { 0, 0, 41, 41 }, { 1520, 0, 41, 41 }, { 1560, 0, 41, 41 }, { 1560, 0, 41, 41 }, { 100, 10, 1401, 20 } },
    };
    for (const auto& row : rows)
    {
        content.setSize (row.w, row.h);
        EXPECT_EQ (seam.navBar.getBounds(), row.nav) << row.w;
        EXPECT_EQ (seam.browser->getBounds(), row.browser) << row.w;
        EXPECT_EQ (seam.toolbar.getBounds(), row.toolbar) << row.w;
        EXPECT_EQ (seam.editor.getBounds(), row.editor) << row.w;
        EXPECT_EQ (seam.backButton.getBounds(), row.back) << row.w;
        EXPECT_EQ (seam.addButton.getBounds(), row.add) << row.w;
        EXPECT_EQ (seam.settingsButton.getBounds(), row.settingsButton) << row.w;
        EXPECT_EQ (seam.editButton.getBounds(), row.edit) << row.w;
        EXPECT_EQ (seam.titleLabel.getBounds(), row.title) << row.w;
    }
}

// The browser is resized while hidden. It must still end up with the new full size when it is
// shown again: 700 - 41 = 659 high.
TEST_F (MainContent, theBrowserResizedWhileHiddenIsLaidOutOnTheWayBack)
{
    content.setEditorVisible (true);
    EXPECT_FALSE (seam.browser->isVisible());
    content.setSize (1300, 700);
    content.setEditorVisible (false);
    EXPECT_EQ (seam.browser->getBounds(), juce::Rectangle<int> (0, 41, 1300, 659));
}

TEST_F (MainContent, theScreensShowTheirOwnHeaderButtons)
{
    EXPECT_TRUE (seam.settingsButton.isVisible());
    EXPECT_TRUE (seam.addButton.isVisible());
    EXPECT_FALSE (seam.backButton.isVisible());
    EXPECT_FALSE (seam.editButton.isVisible());

    content.setEditorVisible (true);
    EXPECT_FALSE (seam.settingsButton.isVisible());
    EXPECT_FALSE (seam.addButton.isVisible());
    EXPECT_TRUE (seam.backButton.isVisible());
    EXPECT_TRUE (seam.editButton.isVisible());
    EXPECT_TRUE (seam.titleLabel.isVisible());
    EXPECT_TRUE (seam.editor.isVisible());
    EXPECT_TRUE (seam.toolbar.isVisible());
    EXPECT_FALSE (seam.browser->isVisible());

    content.goBack();
    EXPECT_TRUE (seam.browser->isVisible());
    EXPECT_FALSE (seam.editor.isVisible());
    EXPECT_FALSE (seam.toolbar.isVisible());
    EXPECT_FALSE (seam.backButton.isVisible());
    EXPECT_FALSE (seam.titleLabel.isVisible());
}

TEST_F (MainContent, theDeviceHearsSilenceUnlessAPlayerIsSetAndTheOutputIsOn)
{
    EXPECT_EQ (pullOneBlock (content), 0.0f);   // no player yet

    ConstantPlayer player;
    seam.currentPlayer = &player;
    EXPECT_EQ (pullOneBlock (content), 0.25f);

    // No device block is running, so takeOverAudio must succeed without waiting. While the output
    // is taken, pulled blocks are silent. They carry the player's sound again after giveBackAudio.
    EXPECT_TRUE (content.takeOverAudio());   // no device block runs: at once
    EXPECT_EQ (pullOneBlock (content), 0.0f);
    content.giveBackAudio();
    EXPECT_EQ (pullOneBlock (content), 0.25f);
    seam.currentPlayer = nullptr;
}

TEST_F (MainContent, takingTheOutputOverWaitsForTheBlockInTheCurrentPlayer)
{
    ConstantPlayer player;
    seam.currentPlayer = &player;

    std::atomic<bool> takenOver { false }, takenOverDuringBlock { false };
    std::thread taker;
    player.holdBlock = true;
    // Runs on the device thread while it is inside the player. The taker is started from here so
    // that its takeOverAudio begins during the block. Up to 50 × 5 ms = 250 ms is then allowed for
    // it to return early.
    player.onHeldBlock = [&]
    {
        // The device is inside the player: a render taking over now must
        // wait for this block to end.
        taker = std::thread ([&] { content.takeOverAudio(); takenOver = true; });
        for (int i = 0; i < 50 && ! takenOver; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));   // room for a wrong early return
        takenOverDuringBlock = takenOver.load();
    };

    std::thread device ([&] { pullOneBlock (content); });
    // The device thread is joined first, because the taker is created inside the device's block.
    // The taker can only finish once that block has ended.
    device.join();
    taker.join();

    EXPECT_FALSE (takenOverDuringBlock);
    EXPECT_TRUE (takenOver);
    EXPECT_FALSE (seam.audioEnabled);
    content.giveBackAudio();
    seam.currentPlayer = nullptr;
}

TEST_F (MainContent, takingTheOutputOverGivesUpOnADeviceBlockThatDoesNotEnd)
{
    ConstantPlayer player;
    seam.currentPlayer = &player;

    // Starts as true, so a false value can only come from the taker's result.
    std::atomic<bool> tookOver { true };
    player.holdBlock = true;
    player.onHeldBlock = [&]
    {
        // The block ends only after the taker has returned, by its deadline.
        std::thread taker ([&] { tookOver = content.takeOverAudio (20); });
        taker.join();
    };

    std::thread device ([&] { pullOneBlock (content); });
    device.join();

    EXPECT_FALSE (tookOver);
    EXPECT_TRUE (seam.audioEnabled) << "the output stays with the device";
    seam.currentPlayer = nullptr;
}

TEST_F (MainContent, aRepeatedTransportStateDoesNothing)
{
    ConstantPlayer player;
    seam.currentPlayer = &player;
    // The sequence includes consecutive repeats. With each repeat ignored, it must produce exactly
    // two plays and one stop on the player.
    for (int state : { 1, 1, 2, 5, 5, 0, 1 })
        content.transportStateChanged (state);
    EXPECT_EQ (player.plays, 2);
    EXPECT_EQ (player.stops, 1);
    seam.currentPlayer = nullptr;
}

TEST_F (MainContent, theCameraFolderDecidesTheCameraMode)
{
    testing_support::TempFolder camera;
    auto& modeBox = seam.browser->getModeBox();

    struct Step { juce::File folder; bool editorShown; int mode; bool cameraItemEnabled; };
    // An existing camera folder selects camera mode and enables its item in the mode box. A
    // missing folder or an empty File falls back to allMedia and disables the item. While the
    // editor is shown the mode stays allMedia, but the item's enabled state still follows the
    // folder.
    const Step steps[] {
        { camera.get(),                        false, BrowserMode::camera,   true  },
        { camera.child ("gone"),               false, BrowserMode::allMedia, false },
        { juce::File(),                        false, BrowserMode::allMedia, false },
        { camera.get(),                        true,  BrowserMode::allMedia, true  },   // the editor keeps the mode
        { camera.child ("gone"),               true,  BrowserMode::allMedia, false },
    };
    for (const auto& step : steps)
    {
        content.setEditorVisible (step.editorShown);
        cameraConnectionPath = step.folder;
        content.cameraPathChanged();
        EXPECT_EQ (seam.browser->getMode(), step.mode) << step.folder.getFullPathName();
        EXPECT_EQ (modeBox.isItemEnabled (BrowserMode::camera), step.cameraItemEnabled) << step.folder.getFullPathName();
    }
    // Clears the shared camera path, so later tests start with no camera folder.
    cameraConnectionPath = juce::File();
}

namespace
{
    /** Notes, as the video view goes, whether its player was still open. */
    struct ViewDeletion final : juce::ComponentListener
    {
        // Holds a reference to the player and, at the moment the view is being deleted, records
        // whether the player was still open.
        explicit ViewDeletion (VideoPlayer& p) : player (p) {}

        void componentBeingDeleted (juce::Component&) override
        {
            deleted = true;
            playerWasOpen = player.isOpen();
        }

        VideoPlayer& player;
        bool deleted = false, playerWasOpen = false;
    };
}

TEST (MainContentShutdown, theVideoViewStopsDrawingBeforeThePlayerGoes)
{
    ScopedSettings settings;
    CommandManagerAfterContent commands;
    // Held in a unique_ptr so the test can destroy the content at a chosen point while the
    // listener is still alive. The commands member is declared first, so it outlives the content.
    auto content = std::make_unique<MainContentComponent> (MainContentComponent::AudioDevice::none);
    MainContentTestSeam seam { *content };
    content->setSize (1040, 600);
    // Put on the desktop and made visible, so the video view actually renders.
    content->addToDesktop (0);
    content->setVisible (true);

    content->openInEditor (testing_support::mediaFile ("video_h264_aac.mov"));
    ASSERT_EQ (seam.currentPlayer.load(), &seam.videoPlayer);
    auto* view = dynamic_cast<VideoPlayerComponent*> (seam.editor.getPlayerView());
    ASSERT_NE (view, nullptr);
    // Waits first for at least one uploaded picture. It then waits for the render count to rise by
    // more than two, to be sure the view is still drawing when the content is destroyed.
    ASSERT_TRUE (dispatchUntil ([&] { return view->getUploadCount() > 0; })) << "the view never drew a picture";
    const auto renders = view->getRenderCount();
    ASSERT_TRUE (dispatchUntil ([&] { return view->getRenderCount() > renders + 2; })) << "the view does not keep drawing";

    ViewDeletion deletion { seam.videoPlayer };
    view->addComponentListener (&deletion);
    // After this reset the seam's references no longer point at live objects. Only the flags that
    // deletion recorded are read from here on.
    content.reset();   // while the view draws, as the window closes

    EXPECT_TRUE (deletion.deleted);
    EXPECT_TRUE (deletion.playerWasOpen) << "the view drew on after its player was destroyed";
}
