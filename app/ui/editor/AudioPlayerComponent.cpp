/*
 * Hosts one centred image view, which starts with the audio symbol and can be swapped through
 * setImage.
 */
#include "ui/editor/AudioPlayerComponent.h"

#include "ui/editor/EditorPictures.h"

using namespace juce;

AudioPlayerComponent::AudioPlayerComponent()
{
    setOpaque (true);
    imageView.setImagePlacement (RectanglePlacement::centred);
    imageView.setImage (EditorPictures::get ("Edit_ICON_Audio_png"));
    addAndMakeVisible (imageView);
}

void AudioPlayerComponent::setImage (const Image& image)
{
    // The framework's image view repaints only for a different picture.
    imageView.setImage (image);
}

void AudioPlayerComponent::paint (Graphics& g)
{
    g.fillAll (Colour (0xff000000));
}

void AudioPlayerComponent::resized()
{
    // The one-pixel inset leaves a frame of paint's black around the picture.
    imageView.setBounds (1, 1, getWidth() - 2, getHeight() - 2);
}
