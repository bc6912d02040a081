#pragma once

#include "engine/IMediaPlayer.h"
#include "ui/CVImageButton.h"
#include "ui/CVImageSlider.h"
#include "ui/editor/Transport.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The transport bar under the editor: info, frame steps, rewind, play, fast
    play, the position between the trims with the times beside it, volume and
    full screen. It drives the current player through IMediaPlayer, except
    Play, which it only reports to its listeners (the main content starts and
    stops the player and reports back through resetTransportButtons).

    Message thread only. The bar never owns the player.
*/
class ToolbarComponent final : public juce::Component,
                               private juce::Timer,
                               private juce::Button::Listener,
                               private juce::Slider::Listener
{
public:
    ToolbarComponent();
    ~ToolbarComponent() override;

    /** The player the bar works on from now on; null leaves everything else alone. */
    void setPlayer (IMediaPlayer* newPlayer);

    /** Adds a listener unless it is null or already present. */
    void addListener (Transport::Listener* listener);
    void removeListener (Transport::Listener* listener);

    /** For the stopped state turns Play and Fast Play off, without notifying. */
    void resetTransportButtons (int state);

    /** Shows or hides the bar; its 100 ms position timer runs only while shown. */
    void setVisible (bool shouldBeVisible) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Moves the slider and the times to the player's position. */
    void updatePosition();

    // The widgets, for the content's wiring and for tests.
    CVImageButton& getPlayButton()            { return playButton; }
    CVImageButton& getRewindButton()          { return rewindButton; }
    CVImageButton& getForwardButton()         { return forwardButton; }
    CVImageButton& getNextButton()            { return nextButton; }
    CVImageButton& getPreviousButton()        { return previousButton; }
    CVImageButton& getVolumeLoudButton()      { return volumeLoudButton; }
    CVImageButton& getVolumeQuietButton()     { return volumeQuietButton; }
    CVImageButton& getFullscreenButton()      { return fullscreenButton; }
    CVImageButton& getInfoButton()            { return infoButton; }
    CVImageSlider& getVolumeSlider()          { return volumeSlider; }
    CVImageSlider& getPositionSlider()        { return positionSlider; }
    juce::Label& getRemainingLabel()          { return remainingLabel; }
    juce::Label& getElapsedLabel()            { return elapsedLabel; }
    bool isPositionTimerRunning() const       { return isTimerRunning(); }
    int getPositionTimerInterval() const      { return getTimerInterval(); }

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void playClicked();
    void forwardClicked();
    void showTimes (double shownSeconds);
    bool playerIsVideo();

    IMediaPlayer* player = nullptr;
    CVImageButton playButton { "Play" };
    CVImageButton rewindButton { "Rewind" };
    CVImageButton forwardButton { "Forward" };
    CVImageButton nextButton { "Next" };
    CVImageButton previousButton { "Previous" };
    CVImageButton volumeLoudButton { "Volume Loud" };
    CVImageButton volumeQuietButton { "Volume Quiet" };
    CVImageButton fullscreenButton { "Fullscreen" };
    CVImageButton infoButton { "Info" };
    CVImageSlider volumeSlider;
    CVImageSlider positionSlider;
    juce::Label remainingLabel;
    juce::Label elapsedLabel;
    juce::ListenerList<Transport::Listener> listeners;
    bool wasPlayingBeforeDrag = false;

    juce::Image background, backgroundLeft, backgroundRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarComponent)
};
