#include "ui/browser/AssetComponent.h"

#include "ui/UiFonts.h"

using namespace juce;

namespace
{
    const Colour selectionColour (0xffff8811);
    const Colour nameColour (0xff8c8c8c);
}

AssetComponent::AssetComponent (const String& name, const Image& image, int id)
    : assetId (id)
{
    nameLabel.setFont (getUiFont (1));
    nameLabel.setMinimumHorizontalScale (0.9f);
    nameLabel.setJustificationType (Justification::centred);
    nameLabel.setEditable (false, false, false);
    nameLabel.setColour (Label::textColourId, nameColour);
    nameLabel.setColour (Label::backgroundColourId, Colour (0x00000000));
    nameLabel.setText (name, dontSendNotification);
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    picture.setImagePlacement (RectanglePlacement::centred);
    picture.setImage (image);
    picture.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (picture);
}

AssetComponent::~AssetComponent() = default;

void AssetComponent::setImage (const Image& newPicture)
{
    if (newPicture == picture.getImage())
        return;

    picture.setImage (newPicture);
    picture.repaint();
}

void AssetComponent::toggleSelected()
{
    selected = ! selected;
    repaint();
}

// Each handler ends with the listener's call: the listener may delete this tile.
void AssetComponent::mouseDown (const MouseEvent& e)
{
    if (listener != nullptr)
        listener->tileMouseDown (this, e);
}

void AssetComponent::mouseUp (const MouseEvent& e)
{
    if (listener != nullptr)
        listener->tileMouseUp (this, e);
}

void AssetComponent::mouseDoubleClick (const MouseEvent& e)
{
    if (listener != nullptr)
        listener->tileDoubleClicked (this, e);
}

void AssetComponent::mouseDrag (const MouseEvent& e)
{
    if (listener == nullptr || ! e.mods.isAnyMouseButtonDown())
        return;

    const auto pressedAt = e.getMouseDownPosition();
    const auto distance = (int) pressedAt.getDistanceFrom (e.getPosition());

    if (distance > dragThreshold)
        listener->tileDragged (this, e);
}

void AssetComponent::paint (Graphics& g)
{
    if (! selected)
    {
        g.fillAll (Colour (0x00ffffff));
        return;
    }

    Path outline;
    outline.addRectangle (1.0f, 1.0f, (float) jmax (0, getWidth() - 2), (float) jmax (0, getHeight() - 2));
    g.setColour (selectionColour);
    g.strokePath (outline, PathStrokeType (2.0f, PathStrokeType::mitered, PathStrokeType::butt));
}

void AssetComponent::resized()
{
    picture.setBounds (2, 2, getWidth() - 4, getHeight() - 20);
    nameLabel.setBounds (0, getHeight() - 18, getWidth(), 18);
}
