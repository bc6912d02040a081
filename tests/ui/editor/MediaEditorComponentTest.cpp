/*
 * Tests MediaEditorComponent against a FakePlayer and, for effects, against a real EffectHost.
 * That host is compared value by value with a second host driven directly through presets and
 * group resets. The Editor fixture sizes an editor, gives it the player, turns on edit mode and
 * then clears the call log. Trim tests move the trimmer by mouse drags or trim buttons and check
 * the player's trims, the trimmer values on a 0..1 scale of the 10 s clip, and the dirty state
 * shown by the Cancel button. Other tests cover Cancel, swapping players, the view chosen for each
 * media type, the layout of the three modes and translation.
 */
#include "EditorTestSupport.h"
#include "EffectHostProbe.h"

#include "ui/editor/AudioPlayerComponent.h"
#include "ui/editor/MediaEditorComponent.h"
#include "ui/editor/VideoPlayerComponent.h"
#include "support/ShownTexts.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
    struct Editor
    {
        Editor()
        {
            editor.setSize (1040, 509);
            editor.setPlayer (&player);
            editor.setEditing (true, false);
            // Clearing after setup drops any calls made while setting up, so the assertions see
            // only the calls caused by the test itself.
            player.calls.clear();
        }

        FakePlayer player;
        MediaEditorComponent editor;
    };

    /** Drags one thumb of the trimmer from the value it shows to another. */
    void dragThumb (MediaTrimmerComponent& trimmer, double from, double to)
    {
        // Presses at the vertical middle, at the pixel the trimmer gives for each value, so from
        // must be a value that a thumb currently shows.
        const float y = trimmer.getHeight() * 0.5f;
        drag (trimmer, { (float) trimmer.getPositionOfValue (from), y }, { (float) trimmer.getPositionOfValue (to), y });
        // A drag's value changes are delivered asynchronously, here after the release.
        pumpMessages();
    }
}

TEST (MediaEditor, draggingAThumbSetsTheTrimAndMovesPlaybackToIt)
{
    // calls is the expected tail of the log; start, end and position are in seconds, while from
    // and to are on the trimmer's 0..1 scale.
    struct Row { const char* name; double from, to; std::vector<std::string> calls; double start, end, position; };
    // On the 10 s clip, dragging the lower thumb to 0.3 gives a start of 3 s and moves playback to
    // 3 s, and dragging the upper thumb to 0.6 gives an end of 6 s and moves playback to 6 s; in
    // each case the other end is set first.
    const Row rows[] = {
        { "lower thumb", 0.0, 0.3, { "setTrimEnd", "setTrimStart", "setPosition" }, 3.0, 10.0, 3.0 },
        { "upper thumb", 1.0, 0.6, { "setTrimStart", "setTrimEnd", "setPosition" }, 0.0, 6.0, 6.0 },
    };
    for (const auto& row : rows)
    {
        Editor e;
        auto& trimmer = e.editor.getTrimmer();
        ASSERT_TRUE (trimmer.isVisible());
        dragThumb (trimmer, row.from, row.to);

        // Each drag step repeats the calls; the last three are the last step.
        ASSERT_GE (e.player.calls.size(), 3u) << row.name;
        // Takes the final three entries; the size assertion above guarantees there are at least
        // three.
        const std::vector<std::string> last (e.player.calls.end() - 3, e.player.calls.end());
        EXPECT_EQ (last, row.calls) << row.name;
        EXPECT_NEAR (e.player.trimStart, row.start, 0.05) << row.name;
        EXPECT_NEAR (e.player.trimEnd, row.end, 0.05) << row.name;
        EXPECT_NEAR (e.player.position, row.position, 0.05) << row.name;
        EXPECT_TRUE (e.editor.isDirty()) << row.name;
        EXPECT_TRUE (e.editor.getCancelButton().isVisible()) << row.name;
    }
}

TEST (MediaEditor, trimmerBubbleShowsTheTimeUnderTheThumb)
{
    Editor e;
    // 0.25 of the player's 10 s is 2.5 s, expected to show as 00:00:02, while a trimmer attached
    // to no player shows 0:00:00 for the same value.
    EXPECT_EQ (e.editor.getTrimmer().getTextFromValue (0.25), "00:00:02");
    MediaTrimmerComponent alone;
    EXPECT_EQ (alone.getTextFromValue (0.25), "0:00:00");
}

TEST (MediaEditor, trimButtonsTakeThePositionAndShowWhatThePlayerHolds)
{
    // lower and upper are the trimmer values expected afterwards, which are the player's trims
    // divided by the 10 s length.
    struct Row { const char* name; bool start; double position, playerStart, playerEnd, lower, upper; bool dirty; };
    // With trimEnd at 4, pressing start at 6 s is ignored by the player, so the trimmer keeps 0.0
    // and 0.4; pressing end at 0.5 s with a start of 1 s is ignored as well. Both rows still
    // expect the press to mark an edit.
    const Row rows[] = {
        { "start",                  true,  2.0, 2.0, 4.0, 0.2, 0.4, true },
        { "end",                    false, 3.0, 0.0, 3.0, 0.0, 0.3, true },
        { "start past the end",     true,  6.0, 0.0, 4.0, 0.0, 0.4, true },   // the player keeps its start
        { "end before the start",   false, 0.5, 1.0, 4.0, 0.1, 0.4, true },   // and its end
    };
    for (const auto& row : rows)
    {
        Editor e;
        // Only the end-before-start row begins with a start of 1 s, so its end press at 0.5 s
        // falls before the start.
        e.player.trimStart = row.name == std::string ("end before the start") ? 1.0 : 0.0;
        e.player.trimEnd = 4.0;
        // The trimmer is made to match the player without a notification, so this setup does not
        // count as an edit.
        e.editor.getTrimmer().setMinAndMaxValues (e.player.trimStart / 10.0, 0.4, juce::dontSendNotification);
        e.player.position = row.position;

        auto& button = row.start ? e.editor.getTrimStartButton() : e.editor.getTrimEndButton();
        button.triggerClick();
        pumpMessages();

        EXPECT_DOUBLE_EQ (e.player.trimStart, row.playerStart) << row.name;
        EXPECT_DOUBLE_EQ (e.player.trimEnd, row.playerEnd) << row.name;
        EXPECT_DOUBLE_EQ (e.editor.getTrimmer().getMinValue(), row.lower) << row.name;
        EXPECT_DOUBLE_EQ (e.editor.getTrimmer().getMaxValue(), row.upper) << row.name;
        EXPECT_EQ (e.editor.getCancelButton().isVisible(), row.dirty) << row.name;
    }
}

TEST (MediaEditor, trimButtonsOnAClipWithoutLengthLeaveTheValuesAlone)
{
    Editor e;
    // With a zero length there is no clip to map a position onto, so the trimmer keeps its full
    // 0..1 range and the editor stays clean.
    e.player.length = 0.0;
    e.player.position = 0.0;
    for (auto* b : { &e.editor.getTrimStartButton(), &e.editor.getTrimEndButton() })
        b->triggerClick();
    pumpMessages();

    EXPECT_DOUBLE_EQ (e.editor.getTrimmer().getMinValue(), 0.0);
    EXPECT_DOUBLE_EQ (e.editor.getTrimmer().getMaxValue(), 1.0);
    EXPECT_FALSE (e.editor.isDirty());
}

TEST (MediaEditor, effectBoxesDriveTheHostAndOnlyPresetsMarkTheEdit)
{
    // The assertion below stops the test when the staged plug-ins have not loaded into the host.
    StagedInstall install;
    auto host = loadedHost();
    auto reference = loadedHost();
    ASSERT_TRUE (host->loaded.load()) << "the staged plug-ins are needed: build corvela_plugins";

    // id 1000 is a box's Off entry, and box doubles as the EffectGroup that the reference host
    // resets for Off; any other id is given to the reference as a preset.
    struct Row { int box; int id; bool dirtyAfter; };
    // In order, on one editor: Off first (no edit), then presets and Off again.
    const Row rows[] = {
        { 1, 1000, false },   // from Maximize, shown without an edit
        { 0, 3,    true  },   // Concert Hall
        { 0, 1000, true  },   // Off after an edit: Cancel stays
        { 1, 7,    true  },   // Ultra Maximize
        { 2, 10,   true  },   // Mono
        { 2, 1000, true  },
    };

    Editor e;
    e.editor.setEffectHost (host.get());
    // Box 1 starts at id 6 without a notification, so the first row switches off a preset that was
    // shown but never given to the host, and that switch is expected to make no edit.
    e.editor.getEffectBox (1).setSelectedId (6, juce::dontSendNotification);
    for (const auto& row : rows)
    {
        // A synchronous notification applies the choice before the comparisons below run.
        e.editor.getEffectBox (row.box).setSelectedId (row.id, juce::sendNotificationSync);

        if (row.id == 1000)
            reference->resetGroup ((EffectGroup) row.box);
        else
            reference->selectPreset ((EffectPresetId) row.id);

        // The rows build on each other on one editor and one reference host, so the full parameter
        // vectors must agree after every step.
        EXPECT_EQ (EffectHostInspector::values (*host), EffectHostInspector::values (*reference)) << row.box << " " << row.id;
        EXPECT_EQ (e.editor.isDirty(), row.dirtyAfter) << row.box << " " << row.id;
        EXPECT_EQ (e.editor.getCancelButton().isVisible(), row.dirtyAfter) << row.box << " " << row.id;
    }
}

TEST (MediaEditor, cancelDropsEveryEdit)
{
    StagedInstall install;
    auto host = loadedHost();
    auto reference = loadedHost();
    ASSERT_TRUE (host->loaded.load()) << "the staged plug-ins are needed: build corvela_plugins";
    // Read before any edit, and used only to show that the edits below changed the host.
    const auto untouched = EffectHostInspector::values (*reference);

    Editor e;
    e.editor.setEffectHost (host.get());
    e.editor.getEffectBox (0).setSelectedId (4, juce::sendNotificationSync);
    e.editor.getEffectBox (1).setSelectedId (6, juce::sendNotificationSync);
    e.editor.getEffectBox (2).setSelectedId (9, juce::sendNotificationSync);
    // Moving both trims gives Cancel trim edits to undo as well as effect edits.
    dragThumb (e.editor.getTrimmer(), 0.0, 0.3);
    dragThumb (e.editor.getTrimmer(), 1.0, 0.7);
    ASSERT_NE (EffectHostInspector::values (*host), untouched);

    e.editor.getCancelButton().triggerClick();
    pumpMessages();

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (e.editor.getEffectBox (i).getSelectedId(), 1000) << i;
    // Each group is switched off; the values its preset wrote stay behind the switch.
    for (auto id : { EffectPresetId::arena, EffectPresetId::maximize, EffectPresetId::wide })
        reference->selectPreset (id);
    // Applying each preset and then each group reset reproduces a host whose preset values remain
    // in place behind the group switches.
    for (auto group : { EffectGroup::reverb, EffectGroup::mastering, EffectGroup::stereo })
        reference->resetGroup (group);
    EXPECT_EQ (EffectHostInspector::values (*host), EffectHostInspector::values (*reference));
    EXPECT_DOUBLE_EQ (e.editor.getTrimmer().getMinValue(), 0.0);
    EXPECT_DOUBLE_EQ (e.editor.getTrimmer().getMaxValue(), 1.0);
    EXPECT_DOUBLE_EQ (e.player.trimStart, 0.0);
    EXPECT_DOUBLE_EQ (e.player.trimEnd, 10.0);
    EXPECT_FALSE (e.editor.isDirty());
    EXPECT_FALSE (e.editor.getCancelButton().isVisible());
}

TEST (MediaEditor, aNewPlayerDropsTheEditsOnThePreviousOneAndKeepsItsOwnRange)
{
    Editor e;
    e.player.trimStart = 2.0;
    e.player.trimEnd = 5.0;
    // Marks an edit directly, without going through any control.
    e.editor.markDirty();

    FakePlayer next;
    next.trimStart = 1.0;
    next.trimEnd = 3.0;
    // The old player returns to its full 0..10 s range, while the new one keeps its own 1..3 s and
    // edit mode stays on.
    e.editor.setPlayer (&next);

    EXPECT_DOUBLE_EQ (e.player.trimStart, 0.0);
    EXPECT_DOUBLE_EQ (e.player.trimEnd, 10.0);
    EXPECT_DOUBLE_EQ (next.trimStart, 1.0);
    EXPECT_DOUBLE_EQ (next.trimEnd, 3.0);
    EXPECT_FALSE (e.editor.isDirty());
    EXPECT_TRUE (e.editor.isEditing());
}

TEST (MediaEditor, theViewFollowsTheKindOfPlayer)
{
    MediaEditorComponent editor;
    editor.setSize (1040, 509);
    EXPECT_FALSE (editor.getPlayerView()->isVisible());

    FakePlayer sound, video;
    sound.type = MediaType::audio;
    editor.setPlayer (&sound);
    EXPECT_NE (dynamic_cast<AudioPlayerComponent*> (editor.getPlayerView()), nullptr);
    EXPECT_TRUE (editor.getPlayerView()->isVisible());
    // The view is the first child, so every control added after it is drawn above it.
    EXPECT_EQ (editor.getIndexOfChildComponent (editor.getPlayerView()), 0);

    editor.setPlayer (&video);
    EXPECT_NE (dynamic_cast<VideoPlayerComponent*> (editor.getPlayerView()), nullptr);
    // Fifteen children in all, so changing the media type replaces the view rather than adding a
    // second one.
    EXPECT_EQ (editor.getNumChildComponents(), 1 + 7 + 1 + 3 + 3);

    editor.setPlayer (nullptr);
    auto* view = editor.getPlayerView();
    EXPECT_EQ (dynamic_cast<VideoPlayerComponent*> (view), nullptr);
    EXPECT_EQ (dynamic_cast<AudioPlayerComponent*> (view), nullptr);
    // Without a player the trim buttons have nothing to act on.
    editor.setEditing (true, false);
    editor.getTrimStartButton().triggerClick();
    pumpMessages();
    EXPECT_FALSE (editor.isDirty());
}

TEST (MediaEditor, layoutOfTheViewAndControlsInTheThreeModes)
{
    struct Row { const char* name; bool editing, trimTab; juce::Rectangle<int> view; bool trimmer, boxes; };
    const Row rows[] = {
        { "viewing",  false, true,  { 0, 0, 1040, 509 },  false, false },
        { "trim tab", true,  true,  { 0, 50, 1040, 389 }, true,  false },
        { "mix tab",  true,  false, { 0, 50, 1040, 379 }, false, true  },
    };
    for (const auto& row : rows)
    {
        FakePlayer player;
        MediaEditorComponent editor;
        editor.setSize (1040, 509);
        editor.setPlayer (&player);
        editor.setEditing (row.editing, false);
        if (! row.trimTab)
            editor.getMixTabButton().triggerClick();
        pumpMessages();

        EXPECT_EQ (editor.getPlayerView()->getBounds(), row.view) << row.name;
        EXPECT_EQ (editor.getTrimmer().isVisible(), row.trimmer) << row.name;
        EXPECT_EQ (editor.getTrimStartButton().isVisible(), row.trimmer) << row.name;
        EXPECT_EQ (editor.getEffectBox (2).isVisible(), row.boxes) << row.name;
        EXPECT_EQ (editor.getEffectLabel (0).isVisible(), row.boxes) << row.name;
        EXPECT_EQ (editor.getSaveButton().isVisible(), row.editing) << row.name;
        EXPECT_EQ (editor.getMixTabButton().getToggleState(), ! row.trimTab) << row.name;
        EXPECT_FALSE (editor.getCancelButton().isVisible()) << row.name;
    }
}

TEST (MediaEditor, tabChoiceSurvivesLeavingEditMode)
{
    Editor e;
    e.editor.getMixTabButton().triggerClick();
    pumpMessages();
    // A second click on the active tab is expected to leave it on rather than toggle back.
    e.editor.getMixTabButton().triggerClick();   // the tab that is on stays on
    pumpMessages();
    EXPECT_TRUE (e.editor.getMixTabButton().getToggleState());

    // Leaving and then re-entering edit mode must bring back the mix tab's boxes, not the trimmer.
    e.editor.setEditing (false, true);
    e.editor.setEditing (true, true);
    EXPECT_TRUE (e.editor.getEffectBox (0).isVisible());
    EXPECT_FALSE (e.editor.getTrimmer().isVisible());
}

TEST (MediaEditor, leavingEditModeWithoutChangesAsksNothing)
{
    Editor e;
    e.editor.setEditing (false, true);   // a question would wait here for an answer
    EXPECT_FALSE (e.editor.isEditing());
    EXPECT_FALSE (e.editor.getSaveButton().isVisible());
}

TEST (MediaEditor, showsEveryWordInJapaneseWithTheTranslationLoaded)
{
    // The controls, and the question asked when leaving edit mode with changes
    // (read while it waits for its answer).
    const auto left = testing_support::textsLeftInEnglish ([]
    {
        Editor e;
        auto words = testing_support::shownTexts (e.editor);
        e.editor.markDirty();
        // Posted before setEditing, so it runs inside the modal loop of the question that follows.
        // It collects the question's texts and then closes it with result 0.
        juce::MessageManager::callAsync ([&words]
        {
            if (auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            {
                words.add (question->getName());
                words.addArray (testing_support::shownTexts (*question));
                question->exitModalState (0);
            }
        });
        e.editor.setEditing (false, true);
        return words;
    });
    EXPECT_TRUE (left.isEmpty()) << "shown in English: " << left.joinIntoString (", ");
}
