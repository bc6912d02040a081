#include "ui/CVComboBox.h"

using namespace juce;

CVComboBox::CVComboBox()
    : ComboBox (String())
{
    imageView.setImagePlacement (RectanglePlacement::centred);
    // The picture sits on top of the box; clicks must still open the menu.
    imageView.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (imageView);
}

void CVComboBox::addItemWithImage (const Image& picture, const String& text, int itemId)
{
    PopupMenu::Item item (text);
    item.itemID = itemId;
    item.isEnabled = true;
    item.isTicked = false;
    item.setImage (std::make_unique<DrawableImage> (picture));
    getRootMenu()->addItem (std::move (item));
    itemImages[itemId] = picture;
}

void CVComboBox::valueChanged (Value& value)
{
    ComboBox::valueChanged (value);

    // An id without a picture (for example one stored in the settings that is
    // not among the items) keeps the picture shown before.
    const auto found = itemImages.find (getSelectedId());
    if (found != itemImages.end() && found->second != imageView.getImage())
        imageView.setImage (found->second);
}

void CVComboBox::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        ComboBox::resized();

    imageView.setBounds (2, 0, getHeight(), getHeight());
}
