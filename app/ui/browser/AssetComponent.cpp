#include "ui/browser/AssetComponent.h"

#include "ui/UiFonts.h"

#include <map>
#include <mutex>
#include <unordered_map>

using namespace juce;

namespace
{
    const Colour selectionColour (0xffff8811);
    const Colour nameColour (0xff8c8c8c);

    // Whether a typeface draws a character with a glyph of its own rather
    // than its box for missing glyphs, which is what it draws for U+FFFF (a
    // noncharacter no font maps). Asked once per typeface and character:
    // reading an outline costs more than a tile.
    class GlyphCoverage
    {
    public:
        bool has (const Typeface::Ptr& typeface, juce_wchar character)
        {
            if (typeface == nullptr || (character >= 0x20 && character < 0x7f))
                return true;

            const std::lock_guard<std::mutex> guard (lock);
            // The framework's cache of typefaces hands out the same few; one
            // made anew now and then leaves an entry behind, so they are few.
            if (coverage.size() > 16)
                coverage.clear();

            auto& known = coverage[typeface.get()];
            if (known.typeface == nullptr)
            {
                known.typeface = typeface;
                known.missingOutline = outlineOf (*typeface, 0xffff);
                known.missingAdvance = typeface->getStringWidth (String::charToString (0xffff));
            }

            const auto found = known.characters.find (character);
            if (found != known.characters.end())
                return found->second;

            const bool drawn = outlineOf (*typeface, character) != known.missingOutline
                            || typeface->getStringWidth (String::charToString (character)) != known.missingAdvance;
            known.characters.emplace (character, drawn);
            return drawn;
        }

    private:
        static String outlineOf (Typeface& typeface, juce_wchar character)
        {
            Path path;
            typeface.getOutlineForGlyph ((int) character, path);
            return path.toString();
        }

        struct Known
        {
            Typeface::Ptr typeface;   // kept, so its address names no other one
            String missingOutline;
            float missingAdvance = 0.0f;
            std::unordered_map<juce_wchar, bool> characters;
        };

        std::mutex lock;
        std::map<Typeface*, Known> coverage;
    };

    GlyphCoverage& glyphCoverage()
    {
        static GlyphCoverage coverage;
        return coverage;
    }
}

String AssetComponent::oneLineName (const String& name, const Font& font)
{
    const auto typeface = font.getTypefacePtr();
    const auto drawn = [&] (juce_wchar c) { return glyphCoverage().has (typeface, c); };
    const auto firstDrawn = [&] (std::initializer_list<juce_wchar> choices)
    {
        for (auto c : choices)
            if (drawn (c))
                return c;
        return choices.end()[-1];
    };

    // A line break shows as a mark on the one line; a character the font
    // lacks (U+FFFD, where a name's bytes were not text) as the replacement
    // character, or a question mark as a directory listing shows one.
    const auto lineBreakMark = firstDrawn ({ 0x23ce, 0x21b5, 0xb6 });   // return symbol, arrow, pilcrow
    const auto unreadable = firstDrawn ({ 0xfffd, '?' });

    String shown;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '\r' && *p == '\n')
            continue;   // the line break's second half gives the mark

        if (c == '\r' || c == '\n' || c == 0x2028 || c == 0x2029)
            shown << String::charToString (lineBreakMark);
        else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || ! drawn (c))
            shown << String::charToString (unreadable);
        else
            shown << String::charToString (c);
    }
    return shown;
}

AssetComponent::AssetComponent (const String& itemName, const Image& image, int id)
    : assetId (id),
      name (itemName)
{
    nameLabel.setFont (getUiFont (1));
    nameLabel.setMinimumHorizontalScale (0.9f);
    nameLabel.setJustificationType (Justification::centred);
    nameLabel.setEditable (false, false, false);
    nameLabel.setColour (Label::textColourId, nameColour);
    nameLabel.setColour (Label::backgroundColourId, Colour (0x00000000));
    nameLabel.setText (oneLineName (name, nameLabel.getFont()), dontSendNotification);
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
