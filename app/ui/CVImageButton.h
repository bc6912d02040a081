#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  A button drawn from four state pictures (normal, mouse over, pressed or on,
    disabled), each fitted into the bounds with its proportions kept. Clicks,
    toggling and commands are the framework's Button behaviour. Message thread.
*/
class CVImageButton final : public juce::ImageButton
{
public:
    explicit CVImageButton (const juce::String& name = {});

    void setImages (const juce::Image& normal, const juce::Image& over,
                    const juce::Image& down, const juce::Image& disabled);

    /** The picture the button shows in its present state (may be empty). */
    juce::Image getCurrentImage() const;

    /** Sets the button up as a check box: the empty box for normal and over,
        the ticked box for down and disabled, clicking toggles, off at start. */
    void makeCheckBox();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Where the last paint drew the picture. */
    juce::Rectangle<int> getImageBounds() const     { return imageBounds; }

    /** The rectangle a picture of the given size is drawn into, centred with
        its proportions kept. */
    static juce::Rectangle<int> fittedBounds (int imageWidth, int imageHeight, int width, int height);

private:
    juce::Image normalImage, overImage, downImage, disabledImage;
    juce::Rectangle<int> imageBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVImageButton)
};
