#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/*  A 0..1 slider drawn from a track picture and a thumb picture, both at half
    size, with the played part filled in the track colour when it is opaque.
    Message thread; `dragging` is an atomic flag read by the transport bar.
*/
class CVImageSlider final : public juce::Slider
{
public:
    CVImageSlider();

    /** Thumb first, then track. */
    void setImages (const juce::Image& thumb, const juce::Image& track);

    /** Left edge of the thumb for the present value, in slider pixels. */
    float getThumbX() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::atomic<bool> dragging { false };

private:
    juce::Image trackImage, thumbImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVImageSlider)
};
