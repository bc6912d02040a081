/*
 * Gives the program its LookAndFeel_V3-based look. The constructor sets a dark colour table and
 * the framework's fallback font name. Drawing overrides cover text buttons, combo boxes, linear
 * sliders and radio tick boxes. Label layout is special-cased for CVComboBox, whose picture takes
 * the left side. Font lookup maps default family names to the language's choices and pairs Latin
 * typefaces with a Japanese fallback. getProgramLookAndFeel keeps one instance, created on demand
 * and deleted at framework shutdown.
 */
#include "ui/CVLookAndFeel.h"

#include "ui/CVComboBox.h"
#include "ui/FallbackTypeface.h"
#include "ui/UiFonts.h"

using namespace juce;

CVLookAndFeel::CVLookAndFeel()
{
    // The dark palette: 0xff262626 backgrounds, 0xff8c8c8c text and outlines, and 0xff5273b6 for
    // selections.
    setColour (PopupMenu::backgroundColourId,             Colour (0xff262626));
    setColour (PopupMenu::textColourId,                   Colour (0xff8c8c8c));
    setColour (PopupMenu::highlightedTextColourId,        Colour (0xffdedede));
    setColour (PopupMenu::highlightedBackgroundColourId,  Colour (0xff5273b6));
    setColour (TextEditor::backgroundColourId,            Colour (0xff262626));
    setColour (TextEditor::outlineColourId,               Colour (0xff8c8c8c));
    setColour (TextEditor::textColourId,                  Colour (0xff8c8c8c));
    setColour (TextEditor::highlightColourId,             Colour (0xff5273b6));
    setColour (TextEditor::highlightedTextColourId,       Colour (0xffdedede));
    setColour (TextEditor::focusedOutlineColourId,        Colour (0xff8c8c8c));
    setColour (CaretComponent::caretColourId,             Colour (0xff8c8c8c));
    setColour (TextButton::buttonColourId,                Colour (0xff262626));
    setColour (TextButton::textColourOffId,               Colour (0xff8c8c8c));
    setColour (ComboBox::buttonColourId,                  Colour (0xff262626));
    setColour (ComboBox::textColourId,                    Colour (0xff8c8c8c));
    setColour (ComboBox::arrowColourId,                   Colour (0xff8c8c8c));
    setColour (ComboBox::outlineColourId,                 Colour (0xff5c5c5c));
    setColour (AlertWindow::backgroundColourId,           Colour (0xff1a1a1a));
    setColour (AlertWindow::textColourId,                 Colour (0xff8c8c8c));
    setColour (AlertWindow::outlineColourId,              Colour (0xff000000));
    setColour (ProgressBar::backgroundColourId,           Colour (0xff262626));
    setColour (ProgressBar::foregroundColourId,           Colour (0xff8c8c8c));
    setColour (BubbleComponent::backgroundColourId,       Colour (0xff3d527d));
    setColour (TooltipWindow::textColourId,               Colour (0xffe6faff));

    // The framework's own fallback font, for typefaces that consult it;
    // fonts resolved below carry their Japanese fallback themselves.
    const auto fallback = getCjkFallbackFamily();
    // With no Japanese family installed, the framework's own fallback settings stay as they were.
    if (fallback.isNotEmpty())
    {
        Font::setFallbackFontName (fallback);
        Font::setFallbackFontStyle ("Regular");
    }
}

//==============================================================================
void CVLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour& backgroundColour,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Keyboard focus raises saturation to 130%, otherwise 90%; disabled buttons are drawn at half
    // alpha.
    const float saturation = button.hasKeyboardFocus (true) ? 1.3f : 0.9f;
    const float alpha = button.isEnabled() ? 0.9f : 0.5f;

    auto baseColour = backgroundColour.withMultipliedSaturation (saturation).withMultipliedAlpha (alpha);

    // Pressed contrasts more than hovered, so the two states look different.
    if (shouldDrawButtonAsDown)
        baseColour = baseColour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        baseColour = baseColour.contrasting (0.1f);

    // One pixel less than the bounds, drawn from 0.5, keeps the 1 px outline stroke on pixel
    // centres and inside the button.
    const float width = (float) button.getWidth() - 1.0f;
    const float height = (float) button.getHeight() - 1.0f;
    if (width <= 0.0f || height <= 0.0f)
        return;

    const bool flatLeft = button.isConnectedOnLeft(), flatRight = button.isConnectedOnRight();
    const bool flatTop = button.isConnectedOnTop(), flatBottom = button.isConnectedOnBottom();

    Path outline;
    // A corner is rounded only when neither side meeting at it connects to a neighbouring button;
    // for example, a button connected on its left has its two left corners square.
    outline.addRoundedRectangle (0.5f, 0.5f, width, height, 4.0f, 4.0f,
                                 ! (flatLeft || flatTop), ! (flatRight || flatTop),
                                 ! (flatLeft || flatBottom), ! (flatRight || flatBottom));

    g.setColour (baseColour);
    g.fillPath (outline);
    g.setColour (button.findColour (TextButton::textColourOffId));
    g.strokePath (outline, PathStrokeType (1.0f));
}

//==============================================================================
void CVLookAndFeel::drawComboBox (Graphics& g, int width, int height, bool,
                                  int buttonX, int buttonY, int buttonW, int buttonH, ComboBox& box)
{
    const Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (box.findColour (ComboBox::buttonColourId));
    g.fillRoundedRectangle (area, 4.0f);

    g.setColour (box.findColour (ComboBox::outlineColourId));
    // The outline uses a larger radius (6) and a 2 px stroke over the fill's radius of 4.
    g.drawRoundedRectangle (area, 6.0f, 2.0f);

    const float bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    Path arrow;
    // A downward triangle: its point at 70% of the button height, its base at 40%, spanning 30% to
    // 70% of the width.
    arrow.addTriangle (bx + bw * 0.5f, by + bh * 0.7f,
                       bx + bw * 0.7f, by + bh * 0.4f,
                       bx + bw * 0.3f, by + bh * 0.4f);

    // A disabled box keeps its arrow at 30% opacity.
    g.setColour (box.findColour (ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath (arrow);
}

void CVLookAndFeel::positionComboBoxText (ComboBox& box, Label& label)
{
    // Only CVComboBox leaves room for a picture; other boxes keep the inherited layout.
    if (dynamic_cast<CVComboBox*> (&box) == nullptr)
    {
        LookAndFeel_V3::positionComboBoxText (box, label);
        return;
    }

    // Room at the left for the item's picture.
    label.setBounds (30, 1, box.getWidth() - box.getHeight() - 20, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void CVLookAndFeel::drawLinearSliderBackground (Graphics& g, int x, int y, int width, int height,
                                                float, float, float,
                                                Slider::SliderStyle style, Slider& slider)
{
    // The track is 4 px thinner than the thumb radius and reaches r/2 past each end of the range,
    // so its rounded ends sit under the thumb at both extremes.
    const float r = (float) getSliderThumbRadius (slider) - 4.0f;
    const bool horizontal = style == Slider::LinearHorizontal || style == Slider::LinearBar
                         || style == Slider::TwoValueHorizontal || style == Slider::ThreeValueHorizontal;

    const auto track = horizontal
        ? Rectangle<float> ((float) x - r / 2, (float) y + (float) height / 2 - r / 2, (float) width + r, r)
        : Rectangle<float> ((float) x + (float) width / 2 - r / 2, (float) y - r / 2, r, (float) height + r);

    g.setColour (slider.findColour (Slider::trackColourId));
    g.fillRoundedRectangle (track, 2.5f);
}

void CVLookAndFeel::drawLinearSliderThumb (Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           Slider::SliderStyle style, Slider& slider)
{
    Point<float> centre;
    // Only plain horizontal and vertical sliders get the ring thumb; every other style is drawn by
    // the base class.
    if (style == Slider::LinearHorizontal)
        centre = { sliderPos, (float) y + (float) height / 2 };
    else if (style == Slider::LinearVertical)
        centre = { (float) x + (float) width / 2, sliderPos };
    else
    {
        LookAndFeel_V3::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // A dark disc one pixel inside the thumb radius, with a 4 px ring in the thumb colour drawn 3
    // px further in.
    const float r = (float) getSliderThumbRadius (slider) - 1.0f;
    g.setColour (Colour (0xff212121));
    g.fillEllipse (Rectangle<float> (r * 2, r * 2).withCentre (centre));

    const float ring = r - 3.0f;
    g.setColour (slider.findColour (Slider::thumbColourId));
    g.drawEllipse (Rectangle<float> (ring * 2, ring * 2).withCentre (centre), 4.0f);
}

void CVLookAndFeel::drawTickBox (Graphics& g, Component& component, float x, float y, float w, float h,
                                 bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                                 bool shouldDrawButtonAsDown)
{
    // The inherited glass sphere takes the text-button colour, which is the
    // colour of the dark pages themselves: a radio button would show as a
    // bare tick. A ring and a dot read clearly on them.
    auto* button = dynamic_cast<Button*> (&component);
    // Only buttons in a radio group take the ring and dot; check boxes and other components keep
    // the inherited drawing.
    if (button == nullptr || button->getRadioGroupId() == 0)
    {
        LookAndFeel_V3::drawTickBox (g, component, x, y, w, h, ticked, isEnabled,
                                     shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const float opacity = isEnabled ? 1.0f : 0.5f;
    // The circle is inset by 10% of the box width; the dot is inset by 26% of the circle width on
    // each side, which leaves it about half as wide as the circle.
    const auto circle = Rectangle<float> (x, y, w, h).reduced (w * 0.1f);

    g.setColour (component.findColour (TextButton::buttonColourId).withMultipliedAlpha (opacity));
    g.fillEllipse (circle);

    auto ring = component.findColour (ToggleButton::textColourId);
    // Hover and press brighten only the ring, and only while the button is enabled.
    if (isEnabled && (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown))
        ring = ring.brighter (0.4f);
    g.setColour (ring.withMultipliedAlpha (opacity));
    g.drawEllipse (circle.reduced (0.75f), 1.5f);

    if (ticked)
    {
        g.setColour (component.findColour (isEnabled ? ToggleButton::tickColourId : ToggleButton::tickDisabledColourId));
        g.fillEllipse (circle.reduced (circle.getWidth() * 0.26f));
    }
}

//==============================================================================
String CVLookAndFeel::resolveFamily (const String& typefaceName)
{
    const auto& defaults = languageDefaultFontNames();
    auto name = typefaceName;

    // An empty name counts as the default sans-serif, so fonts that name no family also get the
    // language's choice.
    if (name == Font::getDefaultSansSerifFontName() || name.isEmpty())
        name = defaults.sansSerif;
    else if (name == Font::getDefaultSerifFontName())
        name = defaults.serif;
    else if (name == Font::getDefaultMonospacedFontName())
        name = defaults.monospaced;

    // Whatever name results, including a specific family passed in unchanged, is then mapped to an
    // installed family.
    return getInstalledFamilyFor (name);
}

Typeface::Ptr CVLookAndFeel::getTypefaceForFont (const Font& font)
{
    Font resolved (font);
    const auto family = resolveFamily (font.getTypefaceName());
    resolved.setTypefaceName (family);
    // The font's other properties are kept; only the family is replaced before the typeface is
    // looked up.
    auto typeface = Font::getDefaultTypefaceForFont (resolved);

    const auto cjkFamily = getCjkFallbackFamily();
    // The primary typeface is returned alone when it was not found, when no Japanese family is
    // installed, or when it already is that family.
    if (typeface == nullptr || cjkFamily.isEmpty() || family == cjkFamily)
        return typeface;

    // Japanese characters in a Latin font come from the Japanese one.
    Font cjkFont (font);
    cjkFont.setTypefaceName (cjkFamily);
    auto cjkTypeface = Font::getDefaultTypefaceForFont (cjkFont);
    if (cjkTypeface == nullptr)
        return typeface;
    // The combined typeface takes over both references and is returned as a new reference-counted
    // pointer.
    return new FallbackTypeface (typeface, cjkTypeface);
}

namespace
{
    // Holds the program's look-and-feel until the framework shuts down. A
    // plain static would be destroyed after the framework is gone, together
    // with the typefaces and drawables it still holds.
    struct LookAndFeelHolder final : private DeletedAtShutdown
    {
        // The desktop refers to its default look-and-feel weakly, so the
        // reference clears itself here.
        ~LookAndFeelHolder() override   { instance = nullptr; }

        CVLookAndFeel lookAndFeel;
        // Non-null from the first getProgramLookAndFeel call until the framework deletes the
        // holder.
        static LookAndFeelHolder* instance;
    };

    LookAndFeelHolder* LookAndFeelHolder::instance = nullptr;
}

CVLookAndFeel& getProgramLookAndFeel()
{
    // Created on the first call, not at static initialisation. No lock guards the check, so calls
    // belong on one thread. After shutdown has deleted the holder, a later call would build a new
    // one.
    if (LookAndFeelHolder::instance == nullptr)
        LookAndFeelHolder::instance = new LookAndFeelHolder();
    return LookAndFeelHolder::instance->lookAndFeel;
}

Component* CVLookAndFeel::getParentComponentForMenuOptions (const PopupMenu::Options& options)
{
    // The base class's answer comes first; the fallback applies only when it finds no parent.
    if (auto* parent = LookAndFeel_V3::getParentComponentForMenuOptions (options))
        return parent;

    // Next comes the target's top-level DocumentWindow, and only when that window has a menu bar
    // component; otherwise the menu gets no parent component.
    if (auto* target = options.getTargetComponent())
        if (auto* window = dynamic_cast<DocumentWindow*> (target->getTopLevelComponent()))
            if (window->getMenuBarComponent() != nullptr)
                return window;

    return nullptr;
}
