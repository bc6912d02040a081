/*
 * Holds the player's view and, in edit mode, the controls that trim the clip and choose sound
 * effects. setPlayer swaps in an audio or video view and clears all edits. setEditing shows or
 * hides the controls, and when leaving with unsaved edits it may ask to save first. Trim edits
 * reach the player as times, while the trimmer shows them as fractions of the clip's length;
 * effect choices go to effectHost. The dirty flag, set by the first edit and cleared by
 * resetEdits, decides whether Cancel shows.
 */
#include "ui/editor/MediaEditorComponent.h"

#include "engine/EffectPresets.h"
#include "engine/VideoPlayer.h"
#include "ui/CommandIDs.h"
#include "ui/CommandManager.h"
#include "ui/UiFonts.h"
#include "ui/dialogs/DialogKeys.h"
#include "ui/editor/AudioPlayerComponent.h"
#include "ui/editor/EditorPictures.h"
#include "ui/editor/VideoPlayerComponent.h"

using namespace juce;

namespace
{
    // Every effect box has Off as its first item under this id; comboBoxChanged reads it as
    // switching that box's group off.
    constexpr int offId = (int) EffectPresetId::off;

    /** The three effect boxes: reverb, mastering, stereo. */
    constexpr size_t numEffectBoxes = 3;

    // Preset ids for each box, in the same order as effectTexts. The constructor picks each id by
    // its text's index, so the two lists must keep equal lengths (6, 4 and 3).
    const std::vector<EffectPresetId>& effectIds (size_t box)
    {
        using Id = EffectPresetId;
        static const std::vector<Id> ids[numEffectBoxes] {
            { Id::off, Id::room, Id::jazzClub, Id::concertHall, Id::arena, Id::stadium },
            { Id::off, Id::maximize, Id::ultraMaximize, Id::clearAndPower },
            { Id::off, Id::wide, Id::mono }
        };
        return ids[box];
    }

    StringArray effectTexts (size_t box)
    {
        switch (box)
        {
            case 0:  return { TRANS ("Off"), TRANS ("Room"), TRANS ("Jazz Club"), TRANS ("Concert Hall"),
                              TRANS ("Arena"), TRANS ("Stadium") };
            case 1:  return { TRANS ("Off"), TRANS ("Maximize"), TRANS ("Ultra Maximize"), TRANS ("Clear & Power") };
            default: return { TRANS ("Off"), TRANS ("Wide"), TRANS ("Mono") };
        }
    }

    String effectCaption (size_t box)
    {
        switch (box)
        {
            case 0:  return TRANS ("REVERB");
            case 1:  return TRANS ("MASTERING");
            default: return TRANS ("STEREO");
        }
    }

    EffectGroup effectGroup (size_t box)
    {
        return box == 0 ? EffectGroup::reverb : box == 1 ? EffectGroup::mastering : EffectGroup::stereo;
    }
}

MediaEditorComponent::MediaEditorComponent()
{
    using EditorPictures::setButtonPictures;
    setButtonPictures (trimTabButton, "Edit_BTN_Trim");
    setButtonPictures (mixTabButton, "Edit_BTN_Mix");
    setButtonPictures (snapshotButton, "Edit_BTN_Snapshot");
    setButtonPictures (cancelButton, "Edit_BTN_Cancel");
    setButtonPictures (saveButton, "Edit_BTN_Save");
    setButtonPictures (trimStartButton, "Trim_BTN_SetStart");
    setButtonPictures (trimEndButton, "Trim_BTN_SetEnd");

    trimTabButton.setClickingTogglesState (true);
    trimTabButton.setToggleState (true, dontSendNotification);
    mixTabButton.setClickingTogglesState (true);
    // Snapshot and Save act only through these commands; buttonClicked ignores them.
    snapshotButton.setCommandToTrigger (getCommandManager(), CommandIDs::exportSnapshot, true);
    saveButton.setCommandToTrigger (getCommandManager(), CommandIDs::save, false);

    trimmer.setName ("Trimmer");
    // The trimmer works in fractions of the clip's length: for a 120 s clip, a minimum of 0.25
    // stands for a trim start at 30 s.
    trimmer.setRange (0.0, 1.0, 0.0);
    trimmer.setTextBoxStyle (Slider::NoTextBox, true, 80, 20);
    trimmer.setMaxValue (1.0, dontSendNotification);
    trimmer.setMinValue (0.0, dontSendNotification);
    trimmer.setColour (Slider::thumbColourId, Colour (0xffd95c36));
    trimmer.setPopupDisplayEnabled (true, true, nullptr, 2000);

    playerView = std::make_unique<Component>();
    addChildComponent (*playerView);
    // All controls start hidden; updateControlVisibility shows them once setEditing runs.
    for (auto* b : { &trimTabButton, &mixTabButton, &snapshotButton, &cancelButton, &saveButton,
                     &trimStartButton, &trimEndButton })
    {
        addChildComponent (*b);
        b->addListener (this);
    }
    addChildComponent (trimmer);
    trimmer.addListener (this);

    for (size_t i = 0; i < effectBoxes.size(); ++i)
    {
        auto& box = effectBoxes[i];
        box.setName ("Fx Selector");
        box.setEditableText (false);
        box.setJustificationType (Justification::centredLeft);
        const auto texts = effectTexts (i);
        for (int item = 0; item < texts.size(); ++item)
            box.addItem (texts[item], (int) effectIds (i)[(size_t) item]);
        // No notification, so building the boxes sends no preset to effectHost.
        box.setSelectedId (offId, dontSendNotification);
        addChildComponent (box);
        box.addListener (this);

        auto& label = effectLabels[i];
        label.setText (effectCaption (i), dontSendNotification);
        label.setFont (getUiFont (1));
        label.setColour (Label::textColourId, Colour (0xff8c8c8c));
        label.setJustificationType (Justification::centredLeft);
        label.setEditable (false, false, false);
    }
    for (auto& label : effectLabels)
        addChildComponent (label);
}

MediaEditorComponent::~MediaEditorComponent()
{
    for (auto& box : effectBoxes)
        box.removeListener (this);
    trimmer.removeListener (this);
    for (auto* b : { &trimTabButton, &mixTabButton, &snapshotButton, &cancelButton, &saveButton,
                     &trimStartButton, &trimEndButton })
        b->removeListener (this);
    // The view is deleted here in the body, while still a child, for the same reason as in
    // setPlayer.
    playerView.reset();
}

//==============================================================================
void MediaEditorComponent::setPlayer (IMediaPlayer* newPlayer)
{
    // The old view stays alive until the new one has been added.
    std::unique_ptr<Component> oldView = std::move (playerView);

    if (newPlayer != nullptr)
    {
        // Audio gets the picture view. Every other type gets a video view, which receives a null
        // player when the player is not a VideoPlayer.
        if (newPlayer->getInfo().type == MediaType::audio)
        {
            playerView = std::make_unique<AudioPlayerComponent>();
        }
        else
        {
            auto view = std::make_unique<VideoPlayerComponent>();
            view->setPlayer (dynamic_cast<VideoPlayer*> (newPlayer));
            playerView = std::move (view);
        }
    }
    else
    {
        playerView = std::make_unique<Component>();
        // With no new player, the held one is dropped first, so the reset below leaves it
        // untouched.
        player = nullptr;
    }

    // The trim reset reaches the player held until now; the new one keeps the
    // range its own open gave it.
    resetEdits();

    player = newPlayer;
    trimmer.setPlayer (newPlayer);

    addAndMakeVisible (*playerView, 0);
    // Deleted while still a child: a video view must leave its window through
    // its own destructor (see VideoPlayerComponent).
    oldView.reset();
    resized();
}

void MediaEditorComponent::setEditing (bool shouldEdit, bool askToSave)
{
    if (! shouldEdit && dirty)
    {
        if (askToSave && askToSaveChanges())
        {
            // The click arrives later and runs the Save command, which ends
            // edit mode itself when the save succeeds.
            saveButton.setEnabled (true);
            // The button is enabled first, because its delayed click does nothing on a disabled
            // button.
            saveButton.triggerClick();
            return;
        }
        // If the user declines to save, or is not asked, the edits are thrown away.
        resetEdits();
    }

    editing = shouldEdit;
    updateControlVisibility();
    resized();
}

bool MediaEditorComponent::askToSaveChanges()
{
    AlertWindow question (TRANS ("Unsaved changes"), TRANS ("Would you like to save the changes you made?"),
                          MessageBoxIconType::NoIcon);
    question.addButton (TRANS ("Save"), 1, DialogKeys::okKey());
    question.addButton (TRANS ("Cancel"), 0, DialogKeys::cancelKey());
    // True only for Save; Cancel or its key gives 0.
    return question.runModalLoop() == 1;
}

void MediaEditorComponent::updateControlVisibility()
{
    // Trim controls show only while editing on the trim tab, and effect boxes and labels only
    // while editing on the mix tab. Cancel is left to markDirty and resetEdits.
    const bool trimTab = trimTabShown();
    for (Component* c : { (Component*) &trimmer, (Component*) &trimStartButton, (Component*) &trimEndButton })
        c->setVisible (editing && trimTab);
    for (size_t i = 0; i < effectBoxes.size(); ++i)
    {
        effectBoxes[i].setVisible (editing && ! trimTab);
        effectLabels[i].setVisible (editing && ! trimTab);
    }
    for (auto* b : { &trimTabButton, &mixTabButton, &snapshotButton, &saveButton })
        b->setVisible (editing);
}

void MediaEditorComponent::resetEdits()
{
    // The synchronous notification runs comboBoxChanged for each box now, which resets every
    // effect group on effectHost.
    for (auto& box : effectBoxes)
        box.setSelectedItemIndex (0, sendNotificationSync);

    // Back to the whole clip, both on the slider and on the player.
    trimmer.setMaxValue (1.0, dontSendNotification);
    trimmer.setMinValue (0.0, dontSendNotification);

    if (player != nullptr)
    {
        player->setTrimEnd (player->getLength());
        player->setTrimStart (0.0);
    }

    dirty = false;
    cancelButton.setVisible (false);
}

void MediaEditorComponent::markDirty()
{
    if (dirty)
        return;
    dirty = true;
    cancelButton.setVisible (true);
}

void MediaEditorComponent::moved()
{
    if (auto* video = dynamic_cast<VideoPlayerComponent*> (playerView.get()))
        video->moved();
}

//==============================================================================
void MediaEditorComponent::buttonClicked (Button* button)
{
    if (button == &trimTabButton)         showTab (true);
    else if (button == &mixTabButton)     showTab (false);
    else if (button == &cancelButton)     resetEdits();
    else if (button == &trimStartButton)  setTrimFromPosition (true);
    else if (button == &trimEndButton)    setTrimFromPosition (false);
    // Snapshot and Save act through their commands.
}

void MediaEditorComponent::showTab (bool trimTab)
{
    // Both tab buttons toggle on click, so both states are set here to keep exactly one selected.
    trimTabButton.setToggleState (trimTab, dontSendNotification);
    mixTabButton.setToggleState (! trimTab, dontSendNotification);
    updateControlVisibility();
    resized();
    repaint();
}

void MediaEditorComponent::setTrimFromPosition (bool start)
{
    if (player == nullptr)
        return;

    // A clip without length has no fraction to show: the values stay.
    const double length = player->getLength();
    if (! (length > 0.0))
        return;

    // Example: at 50 s into a 200 s clip, Set Start puts the player's trim start at 50 s and the
    // slider's minimum at 0.25.
    const double t = player->getPosition();
    if (start)
    {
        player->setTrimStart (t);
        // The player ignores a start after the end: show what it holds.
        trimmer.setMinValue (player->getTrimStart() / length, dontSendNotification, false);
    }
    else
    {
        player->setTrimEnd (t);
        trimmer.setMaxValue (player->getTrimEnd() / length, dontSendNotification, false);
    }
    markDirty();
}

void MediaEditorComponent::sliderValueChanged (Slider* slider)
{
    if (slider != &trimmer || player == nullptr)
        return;

    // Turns the slider's fractions back into seconds: with a 200 s clip, a minimum of 0.1 and a
    // maximum of 0.6 give 20 s and 120 s.
    const double length = player->getLength();
    const double start = trimmer.getMinValue() * length;
    const double end = trimmer.getMaxValue() * length;
    double position;

    // The bound that was not dragged goes first, so the player (which ignores
    // a start after the end and an end before the start) takes both.
    if (trimmer.getThumbOfLastChange() == 1)
    {
        player->setTrimEnd (end);
        player->setTrimStart (start);
        position = start;
    }
    else
    {
        player->setTrimStart (start);
        player->setTrimEnd (end);
        position = end;
    }

    // Playback jumps to the bound just dragged, so the frame on screen is the new start or end.
    player->setPosition (position);
    markDirty();
}

void MediaEditorComponent::comboBoxChanged (ComboBox* box)
{
    for (size_t i = 0; i < effectBoxes.size(); ++i)
    {
        if (box != &effectBoxes[i])
            continue;

        const int id = box->getSelectedId();
        // Without an effect host, the choice stays on the box only and marks nothing dirty.
        if (effectHost == nullptr)
            return;
        if (id == offId)
        {
            // Switching a group off is no edit of its own.
            effectHost->resetGroup (effectGroup (i));
            return;
        }
        // Any other item id is a preset id, so it goes to the host as it is.
        effectHost->selectPreset ((EffectPresetId) id);
        markDirty();
        return;
    }
}

//==============================================================================
void MediaEditorComponent::paint (Graphics& g)
{
    g.fillAll (Colour (0xff1a1a1a));

    if (! editing || trimmer.isVisible())
        return;

    const int w = getWidth(), h = getHeight(), c = w / 2;
    g.setColour (Colour (0xff5c5c5c));
    // The lines fall in the gaps between the effect boxes laid out in resized. With boxes 180 wide
    // at c - 320, c - 90 and c + 140, lines at c - 340, c - 120, c + 120 and c + 340 sit before,
    // between and after them.
    for (int x : { c - 120, c - 340, c + 120, c + 340 })
        g.fillRect (x, h - 70, 1, 60);
}

void MediaEditorComponent::resized()
{
    const int w = getWidth(), h = getHeight(), c = w / 2;

    // Outside edit mode the view fills everything. While editing, it starts below the 50 px button
    // row and leaves 70 px below it on the trim tab, or 80 px on the mix tab. For a height of 600,
    // the trim-tab view spans y 50 to 530, above the trimmer at y 545.
    if (! editing)
        playerView->setBounds (0, 0, w, h);
    else
        playerView->setBounds (0, 50, w, trimmer.isVisible() ? h - 120 : h - 130);

    trimTabButton.setBounds (c - 131, 10, 81, 31);
    mixTabButton.setBounds (c - 40, 10, 81, 31);
    snapshotButton.setBounds (c + 51, 10, 81, 31);
    cancelButton.setBounds (w - 142, 10, 61, 31);
    saveButton.setBounds (w - 71, 10, 61, 31);
    trimmer.setBounds (80, h - 55, w - 160, 40);
    trimStartButton.setBounds (10, h - 50, 61, 31);
    trimEndButton.setBounds (w - 71, h - 50, 61, 31);

    for (int i = 0; i < (int) effectBoxes.size(); ++i)
    {
        // Boxes step 230 px from c - 320, leaving 50 px between 180 px boxes. For an 800 px width
        // they sit at x 80, 310 and 540, with their captions 30 px above.
        effectBoxes[(size_t) i].setBounds (c - 320 + 230 * i, h - 40, 180, 21);
        effectLabels[(size_t) i].setBounds (c - 320 + 230 * i, h - 70, 120, 21);
    }
}
