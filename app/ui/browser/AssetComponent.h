#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  One tile of the grid: an item's picture with its name below. Clicks on the
    picture and the label land on the tile, which hands them to its listener
    (the grid). Message thread.
*/
class AssetComponent final : public juce::Component
{
public:
    /** The grid's side of a tile's mouse events. A listener may delete the
        tile during any of these calls; the tile touches nothing afterwards. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void tileMouseDown (AssetComponent*, const juce::MouseEvent&) {}
        virtual void tileMouseUp (AssetComponent*, const juce::MouseEvent&) {}
        virtual void tileDoubleClicked (AssetComponent*, const juce::MouseEvent&) {}
        virtual void tileDragged (AssetComponent*, const juce::MouseEvent&) {}
    };

    /** Moves further than this many pixels from the press point start a drag out. */
    static constexpr int dragThreshold = 10;

    AssetComponent (const juce::String& name, const juce::Image& picture, int assetId);
    ~AssetComponent() override;

    int getAssetId() const                  { return assetId; }

    void setListener (Listener* newListener)    { listener = newListener; }

    /** Shows the picture when it differs from the one shown. */
    void setImage (const juce::Image& newPicture);
    juce::Image getImage() const            { return picture.getImage(); }

    /** The item's name, and the text the tile draws for it. */
    juce::String getName() const            { return name; }
    juce::String getShownName() const       { return nameLabel.getText(); }

    /** A name as one line that the font draws whole: a line break becomes a
        visible mark (a return symbol where the font has one), and a
        character the font has no glyph for the replacement character or a
        question mark, never the font's box for missing glyphs. */
    static juce::String oneLineName (const juce::String& name, const juce::Font& font);

    bool isSelected() const                 { return selected; }
    void toggleSelected();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    bool selected = false;
    const int assetId;
    Listener* listener = nullptr;
    const juce::String name;

    juce::Label nameLabel;
    juce::ImageComponent picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssetComponent)
};
