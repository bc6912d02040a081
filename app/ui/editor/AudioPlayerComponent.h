#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The picture area of the editor for a sound file: a picture (the sound
    symbol, or the item's thumbnail) fitted and centred on black. Message thread.
*/
class AudioPlayerComponent final : public juce::Component
{
public:
    AudioPlayerComponent();

    /** Shows another picture; nothing is repainted when it is the same one. */
    void setImage (const juce::Image& image);
    const juce::ImageComponent& getImageView() const   { return imageView; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::ImageComponent imageView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPlayerComponent)
};
