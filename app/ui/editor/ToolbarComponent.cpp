/*
 * Builds the transport bar, passes button clicks and slider moves on to the player, and polls the
 * player every 100 ms while the bar is shown to move the position slider and the time labels. The
 * position slider's 0 to 1 range covers only the span between the trim start and the trim end.
 * Play is not sent to the player; it is sent as a state to the Transport listeners. A player must
 * be set before any control acts on playback.
 */
#include "ui/editor/ToolbarComponent.h"

#include "core/TimeFormat.h"
#include "ui/CommandIDs.h"
#include "ui/CommandManager.h"
#include "ui/editor/EditorPictures.h"

using namespace juce;

namespace
{
    // The range is continuous from 0 to 1 (interval 0). The start value is set without
    // notification, so setting up a slider never reaches sliderValueChanged.
    void setUpSlider (CVImageSlider& slider, const String& name, const String& thumb, const String& track,
                      Colour filledTrack, double startValue)
    {
        slider.setName (name);
        slider.setRange (0.0, 1.0, 0.0);
        slider.setSliderStyle (Slider::LinearHorizontal);
        slider.setTextBoxStyle (Slider::NoTextBox, false, 0, 0);
        slider.setImages (EditorPictures::get (thumb), EditorPictures::get (track));
        slider.setColour (Slider::trackColourId, filledTrack);
        slider.setValue (startValue, dontSendNotification);
    }

    void setUpTimeLabel (Label& label, Justification justification)
    {
        label.setFont (Font (15.0f, Font::plain));
        label.setEditable (false, false, false);
        label.setColour (Label::textColourId, Colour (0xff808080));
        label.setColour (Label::backgroundColourId, Colours::transparentBlack);
        label.setJustificationType (justification);
        // This text is a placeholder until setPlayer writes the real times.
        label.setText ("0:0", dontSendNotification);
    }
}

ToolbarComponent::ToolbarComponent()
{
    using EditorPictures::setButtonPictures;
    setButtonPictures (playButton, "Footer_BTN_Play");
    setButtonPictures (rewindButton, "Footer_BTN_Previous");
    setButtonPictures (forwardButton, "Footer_BTN_Forward");
    setButtonPictures (nextButton, "Footer_BTN_Frame_Next");
    setButtonPictures (previousButton, "Footer_BTN_Frame_Previous");
    volumeLoudButton.setImages (EditorPictures::get ("Footer_FDR_Volume_ICO_Loud_png"), {}, {}, {});
    volumeQuietButton.setImages (EditorPictures::get ("Footer_FDR_Volume_ICO_Quiet_png"), {}, {}, {});
    setButtonPictures (fullscreenButton, "Footer_BTN_Fullscreen");
    setButtonPictures (infoButton, "Footer_BTN_Info");

    // Only these four buttons keep an on/off state; the others act once per click.
    for (auto* b : { &playButton, &forwardButton, &volumeLoudButton, &volumeQuietButton })
        b->setClickingTogglesState (true);

    // These two buttons run their commands through the command manager, which is why buttonClicked
    // ignores them. The last argument asks for a tooltip built from the command.
    fullscreenButton.setCommandToTrigger (getCommandManager(), CommandIDs::toggleFullscreen, true);
    infoButton.setCommandToTrigger (getCommandManager(), CommandIDs::showProperties, true);

    for (auto* b : { &playButton, &rewindButton, &forwardButton, &nextButton, &previousButton,
                     &volumeLoudButton, &volumeQuietButton, &fullscreenButton, &infoButton })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
    }

    // The volume slider starts at full level. The position slider starts at the trim start, with
    // the part before the thumb filled in the given colour.
    setUpSlider (volumeSlider, "volume slider", "Footer_FDR_Volume_png", "Footer_FDR_Volume_BG_png",
                 Colours::transparentBlack, 1.0);
    setUpSlider (positionSlider, "position slider", "Footer_FDR_Position_png", "Footer_FDR_Position_BG_png",
                 Colour (0xffbdcfd4), 0.0);
    for (auto* s : { &volumeSlider, &positionSlider })
    {
        addAndMakeVisible (*s);
        s->addListener (this);
    }

    setUpTimeLabel (remainingLabel, Justification::centredLeft);
    setUpTimeLabel (elapsedLabel, Justification::centredRight);
    addAndMakeVisible (remainingLabel);
    addAndMakeVisible (elapsedLabel);

    background = EditorPictures::get ("Footer_BG_png");
    backgroundLeft = EditorPictures::get ("Footer_BG_Left_png");
    backgroundRight = EditorPictures::get ("Footer_BG_Right_png");
}

ToolbarComponent::~ToolbarComponent()
{
    // The timer is stopped first so that no tick reaches the player or the labels while members
    // are being torn down.
    stopTimer();
    for (auto* s : { &volumeSlider, &positionSlider })
        s->removeListener (this);
    for (auto* b : { &playButton, &rewindButton, &forwardButton, &nextButton, &previousButton,
                     &volumeLoudButton, &volumeQuietButton, &fullscreenButton, &infoButton })
        b->removeListener (this);
}

//==============================================================================
void ToolbarComponent::setPlayer (IMediaPlayer* newPlayer)
{
    player = newPlayer;
    // A null player leaves the old labels and button states as they are.
    if (player == nullptr)
        return;

    const bool video = playerIsVideo();
    // Frame steps and fast play make sense only for video, so they are disabled for audio clips.
    for (auto* b : { &nextButton, &previousButton, &forwardButton })
        b->setEnabled (video);

    remainingLabel.setText (formatSeconds (player->getLength()), dontSendNotification);
    elapsedLabel.setText (formatSeconds (0.0), dontSendNotification);

    const auto volume = (float) volumeSlider.getValue();
    // Gain is the square of the slider value: 0.5 on the slider gives a gain of 0.25.
    player->setGain (volume * volume);
}

void ToolbarComponent::addListener (Transport::Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);   // the list ignores one already present
}

void ToolbarComponent::removeListener (Transport::Listener* listener)
{
    listeners.remove (listener);
}

void ToolbarComponent::resetTransportButtons (int state)
{
    // Only the stopped state clears the buttons; starting, playing and stopping leave them
    // unchanged.
    if (state != TransportState::stopped)
        return;

    for (auto* b : { &playButton, &forwardButton })
        if (b->getToggleState())
            b->setToggleState (false, dontSendNotification);
}

void ToolbarComponent::setVisible (bool shouldBeVisible)
{
    Component::setVisible (shouldBeVisible);

    if (shouldBeVisible)
        startTimer (100);
    else
        stopTimer();
}

bool ToolbarComponent::playerIsVideo()
{
    return player != nullptr && player->getInfo().type == MediaType::video;
}

//==============================================================================
void ToolbarComponent::timerCallback()
{
    // Ticks are skipped while the mouse is down on the position slider, so the timer does not pull
    // the thumb away from the user.
    if (! positionSlider.isMouseButtonDown())
        updatePosition();
}

void ToolbarComponent::updatePosition()
{
    if (player == nullptr)
        return;

    const double s = player->getTrimStart();
    const double range = player->getTrimEnd() - s;
    // This gives the position as a fraction of the trim range: with trims 10 and 30 and position
    // 15, f is 0.25. An empty range divides by 1 instead of 0.
    const double f = (player->getPosition() - s) / (range > 0.0 ? range : 1.0);

    // The times show the slider as it was before this tick, so outside a drag
    // they trail it by one tick.
    const double shown = s + positionSlider.getValue() * range;

    if (! positionSlider.dragging.load())
        positionSlider.setValue (f, dontSendNotification);

    showTimes (shown);

    // At the trim start Previous is off, and at the trim end Next is off.
    if (playerIsVideo())
    {
        previousButton.setEnabled (f > 0.0);
        nextButton.setEnabled (f < 1.0);
    }
}

void ToolbarComponent::showTimes (double shownSeconds)
{
    // Remaining time is measured against the full length, not the trim end, and clamped at zero:
    // with a length of 60 and 45 shown, it reads 15 seconds.
    remainingLabel.setText (formatSeconds (jmax (player->getLength() - shownSeconds, 0.0)), dontSendNotification);
    elapsedLabel.setText (formatSeconds (shownSeconds), dontSendNotification);
}

//==============================================================================
void ToolbarComponent::buttonClicked (Button* button)
{
    // The first four cases work without a player. The volume buttons move the slider
    // asynchronously, and the gain then changes through sliderValueChanged. Every case after the
    // null check needs a player.
    if (button == &playButton)                playClicked();
    else if (button == &forwardButton)        forwardClicked();
    else if (button == &volumeQuietButton)    volumeSlider.setValue (0.0, sendNotificationAsync);
    else if (button == &volumeLoudButton)     volumeSlider.setValue (1.0, sendNotificationAsync);
    else if (player == nullptr)               return;
    else if (button == &rewindButton)         player->setPosition (player->getTrimStart());
    else if (button == &nextButton)           player->stepForward();
    else if (button == &previousButton)       player->stepBackward();
    // Info and Fullscreen act through their commands.
}

void ToolbarComponent::playClicked()
{
    const bool on = playButton.getToggleState();
    if (! on)
        forwardButton.setToggleState (false, sendNotificationSync);

    const int state = on ? TransportState::starting : TransportState::stopping;
    // A listener may delete the bar; callChecked stops calling listeners once this component is
    // gone.
    Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [state] (Transport::Listener& l) { l.transportStateChanged (state); });
}

void ToolbarComponent::forwardClicked()
{
    const bool on = forwardButton.getToggleState();
    if (on)
        playButton.setToggleState (true, sendNotificationSync);

    if (player != nullptr)
        player->playWithStep (on ? 4 : 1);
}

void ToolbarComponent::sliderValueChanged (Slider* slider)
{
    if (player == nullptr)
        return;

    if (slider == &volumeSlider)
    {
        const auto v = (float) volumeSlider.getValue();
        player->setGain (v * v);
    }
    else if (slider == &positionSlider)
    {
        const double s = player->getTrimStart();
        // The slider fraction maps onto the trim range: with trims 10 and 30, a value of 0.5 seeks
        // to 20 seconds.
        const double t = s + positionSlider.getValue() * (player->getTrimEnd() - s);
        player->setPosition (t);
        showTimes (t);
    }
}

void ToolbarComponent::sliderDragStarted (Slider* slider)
{
    // Playback pauses only for drags of the position slider while Play is on; the flag records
    // that it should resume afterwards.
    if (slider != &positionSlider || ! playButton.getToggleState())
        return;

    wasPlayingBeforeDrag = true;
    if (player != nullptr)
        player->stop();
}

void ToolbarComponent::sliderDragEnded (Slider* slider)
{
    if (slider != &positionSlider || ! wasPlayingBeforeDrag)
        return;

    wasPlayingBeforeDrag = false;
    if (player != nullptr)
        player->play();
    // Play is switched back on without notification, since the listeners were never told of the
    // pause either.
    playButton.setToggleState (true, dontSendNotification);
}

//==============================================================================
void ToolbarComponent::paint (Graphics& g)
{
    // The pictures are stored at twice the on-screen size.
    g.addTransform (AffineTransform::scale (0.5f));
    // The size is doubled to match the halved transform, so the fills cover the whole bar.
    const int w = getWidth() * 2, h = getHeight() * 2;

    if (background.isValid())
    {
        g.setTiledImageFill (background, 0, 0, 1.0f);
        g.fillRect (0, 0, w, h);
    }
    // Opacity is reset so the end caps are drawn fully opaque after the tiled fill.
    g.setOpacity (1.0f);
    if (backgroundLeft.isValid())
        g.drawImageAt (backgroundLeft, 0, 0);
    if (backgroundRight.isValid())
        g.drawImageAt (backgroundRight, w - backgroundRight.getWidth(), 0);
}

void ToolbarComponent::resized()
{
    const int w = getWidth();
    // The left group has fixed positions, the middle group is centred, and the right group is
    // anchored to the right edge. With a width of 1000, c is 500 and the position slider spans 315
    // to 686, between elapsed at 245 and remaining at 685.
    const int c = w / 2;

    infoButton.setBounds (6, 5, 39, 39);
    previousButton.setBounds (46, 5, 39, 39);
    rewindButton.setBounds (86, 5, 39, 39);
    playButton.setBounds (126, 5, 49, 39);
    forwardButton.setBounds (176, 5, 39, 39);
    nextButton.setBounds (216, 5, 39, 39);
    elapsedLabel.setBounds (c - 255, 18, 70, 15);
    positionSlider.setBounds (c - 185, 10, 371, 31);
    remainingLabel.setBounds (c + 185, 18, 70, 15);
    volumeQuietButton.setBounds (w - 265, 15, 21, 21);
    volumeSlider.setBounds (w - 245, 15, 171, 20);
    volumeLoudButton.setBounds (w - 75, 15, 21, 21);
    fullscreenButton.setBounds (w - 45, 5, 39, 39);
}
