#include "OnScreenSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace editor_testing;
using juce::Colour;

namespace
{
    const Colour red (0xffff0000), green (0xff00ff00), blue (0xff0000ff), white (0xffffffff), black (0xff000000);

    class EditorOnScreen : public ::testing::Test
    {
    protected:
        // The clips are made once for the suite.
        static void SetUpTestSuite()      { clips = std::make_unique<testing_support::TempFolder>(); }
        static void TearDownTestSuite()   { clips.reset(); }
        static inline std::unique_ptr<testing_support::TempFolder> clips;

        void SetUp() override
        {
            ASSERT_TRUE (hasDisplay()) << "needs a display and a sound device: run through tests/support/with-display.sh";
        }

        /** Opens a clip in the player and shows it in the editor; the sound
            device starts first, as the main content's does. */
        void show (const juce::File& clip)
        {
            ASSERT_TRUE (clip.existsAsFile()) << "the ffmpeg tool could not make " << clip.getFileName();
            sound = std::make_unique<SoundOutput> (player);
            ASSERT_TRUE (sound->isOpen()) << "no sound device: " << sound->error;
            std::string error;
            ASSERT_TRUE (player.open (clip, &error)) << error;
            window.toolbar.setPlayer (&player);
            window.toolbar.setVisible (true);
            window.editor.setPlayer (&player);
            ASSERT_TRUE (window.waitForFirstPicture()) << "nothing was drawn: " << state();
        }

        /** The view's, the player's and the sound device's state, for a
            failed wait's message. */
        juce::String state()
        {
            return window.drawingState() + "; player " + (player.isOpen() ? "open" : "closed")
                 + (player.isMoving() ? ", moving" : "") + ", pictures queued " + juce::String (player.getQueuedPictureCount())
                 + "; sound device " + (sound != nullptr && sound->isPlaying() ? "playing" : "stopped");
        }

        void TearDown() override
        {
            window.editor.setPlayer (nullptr);
            player.close();
            sound.reset();
        }

        /** Checks the screen shows the quadrant clip right way up where it
            belongs in the view, with black bars on the sides that have room
            (a picture drawn stretched over the bars, upside down or mirrored
            fails). */
        void expectQuadrantsLetterboxed (const juce::String& shotName)
        {
            auto* view = window.view();
            ASSERT_NE (view, nullptr);
            const auto drawn = letterboxed (view->getBounds(), 320, 180);
            const auto shot = screenshot (shotName);
            ASSERT_TRUE (shot.isValid()) << "the screenshot failed";
            const auto at = [&] (int x, int y) { const auto p = window.onScreen ({ x, y }); return shot.getPixelAt (p.x, p.y); };
            SCOPED_TRACE (shotName + " " + view->getBounds().toString() + ", picture at " + drawn.toString());

            const int left = drawn.getX() + drawn.getWidth() / 4, right = drawn.getX() + drawn.getWidth() * 3 / 4;
            const int top = drawn.getY() + drawn.getHeight() / 4, bottom = drawn.getY() + drawn.getHeight() * 3 / 4;
            struct Spot { int x, y; Colour colour; };
            for (const auto& spot : { Spot { left, top, red }, Spot { right, top, green },
                                      Spot { left, bottom, blue }, Spot { right, bottom, white } })
                EXPECT_TRUE (near (at (spot.x, spot.y), spot.colour)) << spot.x << "," << spot.y << ": "
                                                                      << at (spot.x, spot.y).toDisplayString (false);

            // Black just outside each edge that has a bar, the picture just inside it.
            const auto viewBounds = view->getBounds();
            const int middleX = drawn.getCentreX(), middleY = drawn.getCentreY();
            if (drawn.getX() - viewBounds.getX() > 8)
            {
                EXPECT_TRUE (near (at (drawn.getX() - 3, middleY), black, 8)) << "left bar";
                EXPECT_TRUE (near (at (drawn.getRight() + 2, middleY), black, 8)) << "right bar";
                EXPECT_FALSE (near (at (drawn.getX() + 3, top), black, 8)) << "left edge";
                EXPECT_FALSE (near (at (drawn.getRight() - 4, bottom), black, 8)) << "right edge";
            }
            if (drawn.getY() - viewBounds.getY() > 8)
            {
                EXPECT_TRUE (near (at (middleX, drawn.getY() - 3), black, 8)) << "top bar";
                EXPECT_TRUE (near (at (middleX, drawn.getBottom() + 2), black, 8)) << "bottom bar";
                EXPECT_FALSE (near (at (left, drawn.getY() + 3), black, 8)) << "top edge";
                EXPECT_FALSE (near (at (right, drawn.getBottom() - 4), black, 8)) << "bottom edge";
            }
        }

        const testing_support::TempFolder& folder = *clips;
        ScreenTurn screenTurn;   // first: held until the window is gone
        VideoPlayer player;
        std::unique_ptr<SoundOutput> sound;
        EditorWindow window;
    };
}

TEST_F (EditorOnScreen, pictureIsDrawnRightWayUpWithItsLetterboxInEachLayout)
{
    show (quadrantClip (folder.get()));

    enum Layout { viewing, trimTab, mixTab };
    for (const auto layout : { viewing, trimTab, mixTab })
    {
        if (layout == trimTab)
            window.editor.setEditing (true, false);
        if (layout == mixTab)
            window.editor.getMixTabButton().triggerClick();
        ASSERT_TRUE (window.waitForPictureDrawnAtThisSize (320, 180)) << layout << ": " << state();
        ASSERT_GT (letterboxed (window.view()->getBounds(), 320, 180).getX(), 20) << "a 16:9 clip in these layouts has bars at the sides";
        expectQuadrantsLetterboxed ("quadrants-" + juce::String ((int) layout));
    }
}

TEST_F (EditorOnScreen, aFrameStepShowsTheNextPicture)
{
    show (alternatingClip (folder.get()));

    const auto centre = [&] (const juce::String& name)
    {
        const auto shot = screenshot (name);
        const auto c = window.onScreen (window.view()->getBounds().getCentre());
        return shot.getPixelAt (c.x, c.y);
    };

    EXPECT_TRUE (near (centre ("alternating-0"), blue));
    window.toolbar.getNextButton().triggerClick();
    ASSERT_TRUE (window.waitForNewPicture()) << "the step was not shown: " << state();
    EXPECT_TRUE (near (centre ("alternating-1"), red));
    window.toolbar.getNextButton().triggerClick();
    ASSERT_TRUE (window.waitForNewPicture()) << "the second step was not shown: " << state();
    EXPECT_TRUE (near (centre ("alternating-2"), blue));
}

TEST_F (EditorOnScreen, playMovesThePositionThumb)
{
    // Stands in for the main content: starts and stops the player on the bar's request.
    struct Content final : Transport::Listener
    {
        explicit Content (IMediaPlayer& p) : player (p) {}
        void transportStateChanged (int state) override
        {
            if (state == TransportState::starting) player.play();
            if (state == TransportState::stopping) player.stop();
        }
        IMediaPlayer& player;
    } content (player);

    show (quadrantClip (folder.get()));
    window.toolbar.addListener (&content);
    auto& slider = window.toolbar.getPositionSlider();
    const float startX = slider.getThumbX();

    window.toolbar.getPlayButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return slider.getValue() > 0.6; })) << "the thumb did not move";
    EXPECT_TRUE (player.isPlaying());
    EXPECT_GT (slider.getThumbX(), startX);
    ASSERT_TRUE (waitFor ([&] { return window.toolbar.getElapsedLabel().getText() == "00:00:01"; }));
    screenshot ("playing");

    window.toolbar.getPlayButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return ! player.isPlaying(); }));
    window.toolbar.removeListener (&content);
}

TEST_F (EditorOnScreen, samePictureTwiceIsUploadedOnce)
{
    show (quadrantClip (folder.get()));
    auto* view = window.view();
    const auto uploads = view->getUploadCount();
    const auto renders = view->getRenderCount();
    // Paused: every repaint gets the same picture.
    ASSERT_TRUE (waitFor ([&] { return view->getRenderCount() > renders + 5; }));
    EXPECT_EQ (view->getUploadCount(), uploads);
}

TEST_F (EditorOnScreen, windowResizesNeitherStopPlaybackNorChangeThePictureSize)
{
    constexpr int clipSeconds = 30;
    show (quadrantClip (folder.get(), clipSeconds));
    auto* view = window.view();
    ASSERT_EQ (player.getOutputWidth(), 320) << "pictures of the clip's own size";
    ASSERT_EQ (player.getOutputHeight(), 180);
    player.play();
    ASSERT_TRUE (player.isPlaying());

    // Wide and tall windows, growing and shrinking, with bars on either axis;
    // all inside the test screen (1600x1000), where the window manager leaves
    // the window where it is.
    const juce::Point<int> sizes[] = { { 1400, 420 }, { 520, 900 }, { 900, 520 }, { 1500, 460 }, { 400, 700 },
                                       { 1040, 559 }, { 640, 900 }, { 1200, 700 }, { 700, 400 }, { 1480, 880 },
                                       { 460, 620 }, { 1100, 380 } };
    int index = 0;
    for (const auto size : sizes)
    {
        // Play keeps time with the sound device and ends at the clip's end,
        // which a busy machine reaches before every size is drawn: the clip
        // starts over well before it.
        if (player.getPosition() > clipSeconds - 10.0)
            player.setPosition (0.0);

        const double positionBefore = player.getPosition();
        window.setSize (size.x, size.y);
        EXPECT_TRUE (player.isPlaying()) << "stopped by the resize to " << size.toString();
        EXPECT_TRUE (view->isRepainting());

        ASSERT_TRUE (window.waitForPictureDrawnAtThisSize (320, 180)) << size.toString() << ": " << state();
        ASSERT_TRUE (waitFor ([&] { return player.getPosition() > positionBefore; })) << "the position stood at " << size.toString();
        EXPECT_TRUE (player.isPlaying()) << size.toString();
        EXPECT_EQ (player.getOutputWidth(), 320) << size.toString();
        EXPECT_EQ (player.getOutputHeight(), 180) << size.toString();
        expectQuadrantsLetterboxed ("resized-" + juce::String (index++));
    }
    EXPECT_TRUE (player.isPlaying());
    player.stop();
}

TEST_F (EditorOnScreen, closingTheEditorWhileAStepIsInFlightFinishes)
{
    show (alternatingClip (folder.get()));
    const auto clip = alternatingClip (folder.get());

    for (int round = 0; round < 12; ++round)
    {
        // Steps on workers: through the bar and with a callback of their own,
        // neither of which needs the message thread to finish.
        std::atomic<int> finished { 0 };
        for (int i = 0; i < 3; ++i)
        {
            window.toolbar.getNextButton().triggerClick();
            player.Step ([&finished] (VideoFrameRef, std::exception_ptr) { ++finished; });
        }
        pumpMessages (round % 3);

        // The message thread drops the view and closes the player while the
        // steps may still run; a hang here is what the watchdog is for.
        std::promise<void> closed;
        auto watchdog = std::async (std::launch::async, [f = closed.get_future()]
        {
            return f.wait_for (std::chrono::seconds (60)) == std::future_status::ready;
        });
        window.editor.setPlayer (nullptr);
        player.close();
        closed.set_value();
        ASSERT_TRUE (watchdog.get()) << "closing hung in round " << round;

        std::string error;
        ASSERT_TRUE (player.open (clip, &error)) << error;
        window.editor.setPlayer (&player);
        window.toolbar.setPlayer (&player);
    }
    EXPECT_TRUE (window.waitForFirstPicture()) << "nothing was drawn after the last open: " << state();
}

TEST_F (EditorOnScreen, unsavedChangesAreAskedAboutWhenLeavingEditMode)
{
    show (quadrantClip (folder.get()));
    for (const bool answerSave : { false, true })
    {
        window.editor.setEditing (true, false);
        window.editor.markDirty();

        bool asked = false;
        juce::MessageManager::callAsync ([&]
        {
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            {
                asked = box->getName() == "Unsaved changes";
                box->exitModalState (answerSave ? 1 : 0);
            }
        });
        window.editor.setEditing (false, true);

        EXPECT_TRUE (asked) << answerSave;
        EXPECT_EQ (window.editor.isEditing(), answerSave) << answerSave;
        EXPECT_EQ (window.editor.isDirty(), answerSave) << answerSave;
        window.editor.resetEdits();
        window.editor.setEditing (false, false);
    }
}

TEST_F (EditorOnScreen, viewDrawsBlackBeforeItHasAPlayerAndSurvivesAnEmptySize)
{
    // A bare view in the editor's place, drawn before it gets a player.
    VideoPlayerComponent view;
    window.editor.addAndMakeVisible (view);
    view.setBounds (0, 0, 640, 360);
    ASSERT_TRUE (waitFor ([&] { return view.getRenderCount() > 0; })) << "the view never drew";
    const auto c = window.onScreen ({ 320, 180 });
    EXPECT_TRUE (near (screenshot ("no-player").getPixelAt (c.x, c.y), black, 8));

    view.setBounds (0, 0, 640, 0);
    EXPECT_FALSE (view.updateOutputSize());
    pumpMessages (100);

    // Still usable once it has a size and a player.
    std::string error;
    sound = std::make_unique<SoundOutput> (player);
    ASSERT_TRUE (player.open (quadrantClip (folder.get()), &error)) << error;
    view.setPlayer (&player);
    view.setBounds (0, 0, 640, 360);
    ASSERT_TRUE (waitFor ([&] { return view.getUploadedSize() == juce::Point<int> (320, 180); }));
    // The view goes while still in the window, as the editor lets its views go.
}

TEST_F (EditorOnScreen, aMenuInsideTheWindowIsDrawnOverThePicture)
{
    show (quadrantClip (folder.get()));

    // A window's own part kept on top, as a resizer is, is no menu: the
    // picture stays.
    juce::Component corner;
    corner.setAlwaysOnTop (true);
    window.addAndMakeVisible (corner);
    corner.setBounds (window.getWidth() - 16, window.getHeight() - 16, 16, 16);
    pumpMessages (200);
    const auto quadrant = window.onScreen (window.view()->getBounds().getCentre() / 2 + window.view()->getBounds().getPosition() / 2);
    EXPECT_FALSE (near (screenshot ("part-on-top").getPixelAt (quadrant.x, quadrant.y), black, 8))
        << "a part kept on top took the picture away";

    // A menu drawn inside the window, as the program's window draws its menus.
    juce::PopupMenu menu;
    for (int i = 1; i <= 6; ++i)
        menu.addItem (i, "Item " + juce::String (i));
    auto* view = window.view();
    const auto target = window.onScreen (view->getBounds().getCentre());

    // The menu deletes itself when it closes: it is watched, never read after
    // it has gone. The framework closes one when no window of the program has
    // the keyboard focus, which another test program's window on the shared
    // display may take: the window takes it back and the menu opens again.
    juce::Component::SafePointer<juce::Component> shown;
    juce::Colour menuColour;
    juce::Point<int> menuCentre;
    const auto inMenu = [&] { return screenshot ("menu-over-picture").getPixelAt (menuCentre.x, menuCentre.y); };
    for (int attempt = 0; attempt < 3 && shown == nullptr; ++attempt)
    {
        ASSERT_TRUE (window.takeKeyboardFocus()) << "the window never got the keyboard focus";
        menu.showMenuAsync (juce::PopupMenu::Options()
                                .withParentComponent (&window)
                                .withTargetScreenArea ({ target.x, target.y, 1, 1 }));
        shown = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (shown, nullptr);
        ASSERT_FALSE (shown->isOnDesktop());
        menuColour = shown->findColour (juce::PopupMenu::backgroundColourId);
        menuCentre = shown->getScreenBounds().getCentre();
        waitFor ([&] { return shown == nullptr || near (inMenu(), menuColour, 8); });
    }
    ASSERT_NE (shown, nullptr) << "the menu closed by itself each time the window had the focus";
    EXPECT_TRUE (near (inMenu(), menuColour, 8)) << "the picture hid the menu: " << inMenu().toString() << " " << menuColour.toString();
    EXPECT_TRUE (near (screenshot ("picture-beside-menu").getPixelAt (quadrant.x, quadrant.y), red))
        << "the picture beside the menu went";

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (window.waitForNewPicture()) << "the picture did not come back after the menu: " << state();
}

TEST_F (EditorOnScreen, aClipPlaysOnUnderAMenuDrawnInsideTheWindow)
{
    show (alternatingClip (folder.get()));

    juce::PopupMenu menu;
    menu.addItem (1, "Item");
    auto* view = window.view();
    const auto corner = window.onScreen (view->getBounds().getTopLeft());
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (&window)
                            .withTargetScreenArea ({ corner.x, corner.y, 1, 1 }));
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

    // Pictures red and blue by turns: both are seen beside the menu, so the
    // pictures go on coming while it shows. The clip lasts two seconds, and
    // a screenshot on a busy machine can take seconds: the clip plays again
    // from the start whenever play has ended, and the limit, a guard against
    // a hang, leaves room for many screenshots.
    player.play();
    const auto spot = window.onScreen (view->getBounds().getCentre() + juce::Point<int> (view->getWidth() / 4, 0));
    bool sawRed = false, sawBlue = false;
    EXPECT_TRUE (waitFor ([&]
    {
        if (! player.isPlaying())
        {
            player.setPosition (0.0);
            player.play();
        }
        const auto seen = screenshot ("playing-under-menu").getPixelAt (spot.x, spot.y);
        sawRed = sawRed || near (seen, red, 40);
        sawBlue = sawBlue || near (seen, blue, 40);
        return sawRed && sawBlue;
    }, 120000)) << "red " << sawRed << ", blue " << sawBlue;

    player.stop();
    juce::PopupMenu::dismissAllActiveMenus();
}
