#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/*  A combo box that shows a picture of its selected item at its left, a square
    of the box's height, with the text beside it. Message thread.
*/
class CVComboBox final : public juce::ComboBox
{
public:
    CVComboBox();

    /** Adds an enabled, unticked item with the picture as its menu icon. */
    void addItemWithImage (const juce::Image& picture, const juce::String& text, int itemId);

    /** The picture shown for the selection. */
    juce::Image getShownImage() const     { return imageView.getImage(); }
    const juce::ImageComponent& getImageView() const     { return imageView; }

    void valueChanged (juce::Value&) override;
    void resized() override;

private:
    std::map<int, juce::Image> itemImages;
    juce::ImageComponent imageView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVComboBox)
};
