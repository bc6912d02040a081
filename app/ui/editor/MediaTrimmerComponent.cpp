/*
 * A two-value slider for the trim range: the lower and upper values are fractions of the player's
 * length, the bubble text turns a value into a time, and paint draws the range as a handled frame
 * over the track. A drag start records its thumb so that late value changes can still be assigned
 * to it.
 */
#include "ui/editor/MediaTrimmerComponent.h"

#include "core/TimeFormat.h"

using namespace juce;

MediaTrimmerComponent::MediaTrimmerComponent()
{
    setSliderStyle (Slider::TwoValueHorizontal);
}

String MediaTrimmerComponent::getTextFromValue (double value)
{
    if (player == nullptr)
        return "0:00:00";
    // The value is a fraction, so it is scaled by the clip length: 0.25 of a 120-second clip
    // formats 30 seconds.
    return formatSeconds (value * player->getLength());
}

void MediaTrimmerComponent::startedDragging()
{
    lastDraggedThumb = getThumbBeingDragged();
}

int MediaTrimmerComponent::getThumbOfLastChange() const
{
    const int dragged = getThumbBeingDragged();
    // getThumbBeingDragged gives a negative value when no drag is running, so only 1 or 2 count as
    // a live drag.
    return dragged > 0 ? dragged : lastDraggedThumb;
}

void MediaTrimmerComponent::paint (Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float tw = (float) (w - 20);
    const float lo = (float) getMinValue(), hi = (float) getMaxValue();

    g.setColour (Colour (0xff808090));
    g.fillRect (11, 2, (int) tw - 2, h - 4);

    g.setColour (Colour (0x88111111));
    g.fillRect (11, 2, (int) (lo * tw), h - 4);
    g.fillRect ((int) (hi * tw) + 10, 2, (int) (tw - tw * hi), h - 4);

    // A frame with a 10-pixel handle at each end: the inner rectangle is a hole.
    Path frame;
    // Even-odd filling cuts the inner rectangle out of the outer one, leaving a 10-pixel handle at
    // each end: with width 220, lo 0.25 and hi 0.75, the frame spans x 50 to 170 and the hole
    // spans x 60 to 160.
    frame.addRoundedRectangle (lo * tw, 0.0f, (hi - lo) * tw + 20.0f, (float) h, 4.0f);
    frame.addRectangle (lo * tw + 10.0f, 1.0f, (hi - lo) * tw, (float) h - 2.0f);
    frame.setUsingNonZeroWinding (false);
    g.setColour (findColour (Slider::thumbColourId));
    g.fillPath (frame);
}
