/*
 * Draws an ImageButton from its own four pictures, chosen by state in getCurrentImage and scaled
 * into the button by fittedBounds. The base class keeps the click and toggle logic.
 */
#include "ui/CVImageButton.h"

#include "BinaryData.h"

using namespace juce;

CVImageButton::CVImageButton (const String& name)
    : ImageButton (name)
{
    // Scale to fit, proportions kept; paintButton draws the pictures itself.
    ImageButton::setImages (false, true, true, {}, 1.0f, {}, {}, 1.0f, {}, {}, 1.0f, {});
}

void CVImageButton::setImages (const Image& normal, const Image& over, const Image& down, const Image& disabled)
{
    normalImage = normal;
    overImage = over;
    downImage = down;
    disabledImage = disabled;
    repaint();
}

void CVImageButton::makeCheckBox()
{
    const auto empty = ImageCache::getFromMemory (BinaryData::Checkbox_Off_png, BinaryData::Checkbox_Off_pngSize);
    const auto ticked = ImageCache::getFromMemory (BinaryData::Checkbox_On_png, BinaryData::Checkbox_On_pngSize);
    // Disabled shows the ticked box, so a check box that is switched off always reads as ticked.
    setImages (empty, empty, ticked, ticked);
    setClickingTogglesState (true);
    setToggleState (false, dontSendNotification);
}

Image CVImageButton::getCurrentImage() const
{
    if (! isEnabled())
        return disabledImage;

    // A button that is toggled on looks pressed; when the down picture is missing it falls back to
    // the over picture, then to the normal one.
    if (getState() == buttonDown || getToggleState())
    {
        if (downImage.isValid())  return downImage;
        if (overImage.isValid())  return overImage;
        return normalImage;
    }

    if (getState() == buttonOver && overImage.isValid())
        return overImage;

    return normalImage;
}

Rectangle<int> CVImageButton::fittedBounds (int iw, int ih, int w, int h)
{
    if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0)
        return {};

    const double imageRatio = (double) ih / (double) iw;
    int drawnW = w, drawnH = h;

    // Example: a 100×50 picture (ratio 0.5) in an 80×80 button: 0.5 is not above 1, so drawnH =
    // 40, giving (0, 20, 80, 40).
    if (imageRatio > (double) h / (double) w)
        drawnW = roundToInt ((double) h / imageRatio);
    else
        drawnH = roundToInt ((double) w * imageRatio);

    return { (w - drawnW) / 2, (h - drawnH) / 2, drawnW, drawnH };
}

void CVImageButton::paintButton (Graphics& g, bool, bool)
{
    const auto image = getCurrentImage();
    if (! image.isValid())
        return;

    imageBounds = fittedBounds (image.getWidth(), image.getHeight(), getWidth(), getHeight());
    if (imageBounds.isEmpty())
        return;

    g.setOpacity (1.0f);
    g.drawImage (image, imageBounds.toFloat(), RectanglePlacement::stretchToFit);
}
