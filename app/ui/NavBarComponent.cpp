/*
 * Paints the header strip from three embedded pictures at half scale: a tiled background over the
 * whole clip, then the left and right end pieces.
 */
#include "ui/NavBarComponent.h"

#include "BinaryData.h"

using namespace juce;

void NavBarComponent::paint (Graphics& g)
{
    const auto background = ImageCache::getFromMemory (BinaryData::Header_BG_png, BinaryData::Header_BG_pngSize);
    const auto left = ImageCache::getFromMemory (BinaryData::Header_BG_Left_png, BinaryData::Header_BG_Left_pngSize);
    const auto right = ImageCache::getFromMemory (BinaryData::Header_BG_Right_png, BinaryData::Header_BG_Right_pngSize);

    g.addTransform (AffineTransform::scale (0.5f));
    g.setTiledImageFill (background, 0, 0, 1.0f);
    g.fillRect (g.getClipBounds());
    g.setOpacity (1.0f);
    g.drawImageAt (left, 0, 0);
    // Under the half scale the strip is twice its width wide: at width 500, a 60-wide piece starts
    // at 940 and ends flush right.
    g.drawImageAt (right, 2 * getWidth() - right.getWidth(), 0);
}
