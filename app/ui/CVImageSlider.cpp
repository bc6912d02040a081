/*
 * Paints a Slider as a track picture and a thumb picture at half scale, with a rounded bar over
 * the played part. It keeps an atomic dragging flag that mouse down and mouse up set and clear.
 */
#include "ui/CVImageSlider.h"

using namespace juce;

CVImageSlider::CVImageSlider() = default;

void CVImageSlider::setImages (const Image& thumb, const Image& track)
{
    thumbImage = thumb;
    trackImage = track;
    repaint();
}

float CVImageSlider::getThumbX() const
{
    const float thumbWidth = thumbImage.isValid() ? (float) thumbImage.getWidth() : 0.0f;
    // Example: width 200, thumb 40 px wide (drawn 20), value 0.5 gives 0.5 × 180 = 90; at 1 the
    // drawn thumb ends at the right edge.
    return (float) getValue() * ((float) getWidth() - thumbWidth * 0.5f);
}

void CVImageSlider::mouseDown (const MouseEvent& e)
{
    // The flag is set before the base handler runs, so a value change made by the click is already
    // seen as a drag.
    dragging.exchange (true);
    Slider::mouseDown (e);
}

void CVImageSlider::mouseUp (const MouseEvent& e)
{
    dragging.exchange (false);
    Slider::mouseUp (e);
}

void CVImageSlider::paint (Graphics& g)
{
    const auto halfSize = AffineTransform::scale (0.5f);

    if (trackImage.isValid())
        g.drawImageTransformed (trackImage, halfSize);

    const float x = getThumbX();
    const auto played = findColour (Slider::trackColourId);

    // Only an opaque track colour marks the played part; a slider that wants
    // none sets a transparent one.
    if (played.getAlpha() == 255)
    {
        g.setColour (played);
        // The bar starts at x 10 and is as long as the thumb's left edge is from x 0.
        g.fillRoundedRectangle (10.0f, 13.0f, x, 5.0f, 2.5f);
    }

    if (thumbImage.isValid())
        g.drawImageTransformed (thumbImage, halfSize.translated (x, 0.0f));
}
