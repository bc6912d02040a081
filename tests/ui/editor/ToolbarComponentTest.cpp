/*
 * Tests the editor toolbar against a fake player that logs calls and a listener that records
 * states. Each test builds a Bar fixture. Tests then either set the fake's trims, length and
 * position and call updatePosition, or click buttons. Afterwards they compare the slider value,
 * the time labels, button enablement, toggle states, the listener's state sequence and the fake's
 * call log. Most tables hold one row per case, and each row gets a fresh Bar, so no state carries
 * over between rows.
 */
#include "EditorTestSupport.h"

#include "ui/editor/ToolbarComponent.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
    // Keeps every reported state in arrival order, so a test can compare a whole sequence such as
    // { 1, 5 } rather than only the last value.
    struct RecordingListener final : Transport::Listener
    {
        std::vector<int> states;
        void transportStateChanged (int state) override   { states.push_back (state); }
    };

    // Member order matters: player and listener are declared before toolbar, so they are built
    // before it and destroyed after it, outliving the pointers the toolbar holds to them.
    struct Bar
    {
        Bar()
        {
            toolbar.setSize (1040, 50);
            toolbar.addListener (&listener);
            toolbar.setPlayer (&player);
            // Emptying the log after setPlayer drops whatever the fake recorded while being
            // attached, so each expected call list names only calls caused by the test's own
            // actions.
            player.calls.clear();
        }

        void click (juce::Button& b)
        {
            b.triggerClick();
            // triggerClick delivers the click asynchronously; pumping the message loop runs the
            // button's callback before the caller inspects anything.
            pumpMessages();
        }

        FakePlayer player;
        RecordingListener listener;
        ToolbarComponent toolbar;
    };
}

TEST (Toolbar, sliderAndTimesFollowThePlayerBetweenTheTrims)
{
    // Each row gives the fake's trims, length and position, the expected slider value, the elapsed
    // text after the first update, and both time texts after the second.
    struct Row { double trimStart, trimEnd, length, position, slider; const char* firstElapsed; const char* elapsed; const char* remaining; };
    const Row rows[] = {
        { 2.0, 6.0, 10.0, 4.0, 0.5, "00:00:02", "00:00:04", "00:00:06" },
        { 3.0, 3.0, 10.0, 3.4, 0.4, "00:00:03", "00:00:03", "00:00:07" },    // no range: divided by 1, times at the start
        { 0.0, 10.0, 4.0, 10.0, 1.0, "00:00:00", "00:00:10", "00:00:00" },   // past the length: no negative time
    };
    // The slider is the position's share of the trim range: row one gives (4 − 2) / (6 − 2) = 0.5,
    // and row two, whose range is zero, expects (3.4 − 3) / 1 = 0.4.
    for (const auto& row : rows)
    {
        Bar bar;
        bar.player.trimStart = row.trimStart;
        bar.player.trimEnd = row.trimEnd;
        bar.player.length = row.length;
        bar.player.position = row.position;

        bar.toolbar.updatePosition();
        EXPECT_DOUBLE_EQ (bar.toolbar.getPositionSlider().getValue(), row.slider) << row.position;
        // The expected first-tick elapsed text equals each row's trim start (2, 3 and 0 seconds),
        // since the times lag one update behind the slider.
        EXPECT_EQ (bar.toolbar.getElapsedLabel().getText(), row.firstElapsed) << row.position;

        // The times trail the slider by one tick.
        bar.toolbar.updatePosition();
        EXPECT_EQ (bar.toolbar.getElapsedLabel().getText(), row.elapsed) << row.position;
        // Row one expects 10 − 4 = 6 seconds remaining; row three sits at 10 seconds of a 4-second
        // clip and expects zero, not a negative time.
        EXPECT_EQ (bar.toolbar.getRemainingLabel().getText(), row.remaining) << row.position;
    }
}

TEST (Toolbar, frameStepButtonsFollowTheTrimEdgesForVideoOnly)
{
    // With trims 2 to 6, Previous is off at the trim start and Next is off at the trim end; each
    // stays on at the other edge.
    Bar video;
    video.player.trimStart = 2.0;
    video.player.trimEnd = 6.0;

    video.player.position = 2.0;
    video.toolbar.updatePosition();
    EXPECT_FALSE (video.toolbar.getPreviousButton().isEnabled());
    EXPECT_TRUE (video.toolbar.getNextButton().isEnabled());

    video.player.position = 6.0;
    video.toolbar.updatePosition();
    EXPECT_TRUE (video.toolbar.getPreviousButton().isEnabled());
    EXPECT_FALSE (video.toolbar.getNextButton().isEnabled());

    // Attaching an audio player must disable both frame-step buttons and fast play, even at
    // position 5, inside the earlier trims.
    FakePlayer sound;
    sound.type = MediaType::audio;
    sound.position = 5.0;
    video.toolbar.setPlayer (&sound);
    video.toolbar.updatePosition();
    for (auto* b : { &video.toolbar.getPreviousButton(), &video.toolbar.getNextButton(), &video.toolbar.getForwardButton() })
        EXPECT_FALSE (b->isEnabled()) << b->getButtonText();
}

TEST (Toolbar, playAndFastPlayReportTheWantedStateAndTheStep)
{
    // clicks names buttons in click order; states is the listener's expected sequence, calls the
    // fake's log, and playOn and forwardOn the final toggle states.
    struct Row { const char* name; std::vector<int> clicks; std::vector<int> states; std::vector<std::string> calls; bool playOn, forwardOn; };
    enum { play, forward };
    const Row rows[] = {
        { "play on",                 { play },                   { 1 },    {},                                   true,  false },
        { "play on, off",            { play, play },             { 1, 5 }, {},                                   false, false },
        { "fast play from stopped",  { forward },                { 1 },    { "playWithStep 4" },                 true,  true  },
        { "play off in fast play",   { forward, play },          { 1, 5 }, { "playWithStep 4", "playWithStep 1" }, false, false },
        { "fast play off",           { forward, forward },       { 1 },    { "playWithStep 4", "playWithStep 1" }, true,  false },
    };
    // Fast play asks for step 4 and turns play on as well. A second forward click sends step 1 and
    // keeps play on. Clicking play instead sends step 1, turns both off and reports 5.
    for (const auto& row : rows)
    {
        Bar bar;
        for (int c : row.clicks)
            bar.click (c == play ? (juce::Button&) bar.toolbar.getPlayButton() : bar.toolbar.getForwardButton());

        EXPECT_EQ (bar.listener.states, row.states) << row.name;
        EXPECT_EQ (bar.player.calls, row.calls) << row.name;
        EXPECT_EQ (bar.toolbar.getPlayButton().getToggleState(), row.playOn) << row.name;
        EXPECT_EQ (bar.toolbar.getForwardButton().getToggleState(), row.forwardOn) << row.name;
    }
}

TEST (Toolbar, resetToStoppedTurnsPlayAndFastPlayOffSilently)
{
    Bar bar;
    // Forward is clicked first so both toggles start on; both logs are then emptied so only the
    // reset's own effects are counted.
    bar.click (bar.toolbar.getForwardButton());
    bar.player.calls.clear();
    bar.listener.states.clear();

    bar.toolbar.resetTransportButtons (TransportState::playing);
    EXPECT_TRUE (bar.toolbar.getPlayButton().getToggleState());

    // Resetting to stopped must clear both toggles without telling the listener or calling the
    // player.
    bar.toolbar.resetTransportButtons (TransportState::stopped);
    EXPECT_FALSE (bar.toolbar.getPlayButton().getToggleState());
    EXPECT_FALSE (bar.toolbar.getForwardButton().getToggleState());
    EXPECT_TRUE (bar.listener.states.empty());
    EXPECT_TRUE (bar.player.calls.empty());
}

TEST (Toolbar, draggingThePositionStopsPlaybackAndResumesItAtTheEnd)
{
    // One pass as playing and one as stopped; the toggle and the fake are set directly, so no
    // click reaches the player before the drag.
    for (const bool wasPlaying : { true, false })
    {
        Bar bar;
        bar.player.trimStart = 2.0;
        bar.player.trimEnd = 6.0;
        bar.toolbar.getPlayButton().setToggleState (wasPlaying, juce::dontSendNotification);
        bar.player.playing = wasPlaying;

        auto& slider = bar.toolbar.getPositionSlider();
        const float y = slider.getHeight() * 0.5f;
        // Drags from x = 1 to the slider's middle; with trims 2 to 6 the new position must land
        // strictly inside them.
        drag (slider, { 1.0f, y }, { slider.getWidth() * 0.5f, y });

        const auto& calls = bar.player.calls;
        const bool stopped = bar.player.called ("stop"), played = bar.player.called ("play");
        EXPECT_EQ (stopped, wasPlaying);
        EXPECT_EQ (played, wasPlaying);
        // When playing, stop must be the first call, so the position moves while stopped and play
        // resumes only after the drag.
        if (wasPlaying)
            EXPECT_EQ (calls.front(), "stop");
        EXPECT_TRUE (bar.player.called ("setPosition"));
        EXPECT_GT (bar.player.position, 2.0);
        EXPECT_LT (bar.player.position, 6.0);
        EXPECT_EQ (bar.toolbar.getPlayButton().getToggleState(), wasPlaying);
        // The slider's dragging flag must be back to false once the mouse is released.
        EXPECT_FALSE (slider.dragging.load());
    }
}

TEST (Toolbar, volumeGainIsTheSquareOfTheSlider)
{
    Bar bar;
    bar.toolbar.getVolumeSlider().setValue (0.5, juce::sendNotificationSync);
    // Gain is the slider value squared: 0.5 gives 0.25.
    EXPECT_FLOAT_EQ (bar.player.gain, 0.25f);

    bar.click (bar.toolbar.getVolumeQuietButton());
    pumpMessages();
    EXPECT_FLOAT_EQ (bar.player.gain, 0.0f);

    bar.click (bar.toolbar.getVolumeLoudButton());
    pumpMessages();
    EXPECT_FLOAT_EQ (bar.player.gain, 1.0f);

    // A new player gets the present volume.
    FakePlayer next;
    // Setting the value without notification leaves setPlayer as the only way the gain reaches the
    // new fake, which must still get 0.5² = 0.25.
    bar.toolbar.getVolumeSlider().setValue (0.5, juce::dontSendNotification);
    bar.toolbar.setPlayer (&next);
    EXPECT_FLOAT_EQ (next.gain, 0.25f);
}

TEST (Toolbar, positionTimerRunsOnlyWhileShown)
{
    Bar bar;
    EXPECT_FALSE (bar.toolbar.isPositionTimerRunning());
    bar.toolbar.setVisible (true);
    EXPECT_TRUE (bar.toolbar.isPositionTimerRunning());
    // The position timer ticks every 100 ms and only while the toolbar is visible.
    EXPECT_EQ (bar.toolbar.getPositionTimerInterval(), 100);
    bar.toolbar.setVisible (false);
    EXPECT_FALSE (bar.toolbar.isPositionTimerRunning());
}

TEST (Toolbar, transportButtonsWithoutAPlayerLeaveThePlayerSideAlone)
{
    // No player is ever attached, so clicks, updatePosition and a slider change must all work with
    // none.
    ToolbarComponent toolbar;
    toolbar.setSize (1040, 50);
    RecordingListener listener;
    toolbar.addListener (&listener);
    // Adding the same listener twice and adding nullptr must yield neither duplicate nor null
    // reports.
    toolbar.addListener (&listener);
    toolbar.addListener (nullptr);

    // Of these four clicks only play reaches the listener, and it does so once.
    for (auto* b : { &toolbar.getRewindButton(), &toolbar.getNextButton(), &toolbar.getPreviousButton(), &toolbar.getPlayButton() })
        b->triggerClick();
    pumpMessages();
    toolbar.updatePosition();
    toolbar.getPositionSlider().setValue (0.3, juce::sendNotificationSync);

    EXPECT_EQ (listener.states, std::vector<int> { 1 });   // added once
}

TEST (Toolbar, stepAndRewindButtonsDriveThePlayer)
{
    Bar bar;
    bar.player.trimStart = 2.5;
    bar.player.position = 5.0;
    // Each click is pumped before the next, so the log keeps click order; rewind moves the player
    // to trimStart (2.5), not to zero.
    bar.click (bar.toolbar.getNextButton());
    bar.click (bar.toolbar.getPreviousButton());
    bar.click (bar.toolbar.getRewindButton());
    EXPECT_EQ (bar.player.calls, (std::vector<std::string> { "stepForward", "stepBackward", "setPosition" }));
    EXPECT_DOUBLE_EQ (bar.player.position, 2.5);
}
