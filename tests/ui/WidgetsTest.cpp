/*
 * Tests the program's custom widgets by drawing them into snapshots and reading single pixels.
 * Most pictures are solid images in distinct colours, so the colour found at a point shows which
 * picture or colour the widget chose. The image button is checked for its choice of picture by
 * state, its proportional fit and its check box mode. The image slider is checked for thumb
 * position, played part and drag flag, and the image combo box for the picture of its selection.
 * The look-and-feel is checked for its text button, combo box arrow and radio button.
 */
#include "ui/CVComboBox.h"
#include "ui/CVImageButton.h"
#include "ui/CVImageSlider.h"
#include "ui/CVLookAndFeel.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace ui_testing;

namespace
{
    const Colour normalColour (0xffff0000), overColour (0xff00ff00), downColour (0xff0000ff), disabledColour (0xffffff00);

    // Each case sets the enabled, toggle and mouse states, says which of the over, down and
    // disabled pictures exist (the normal one always does), and gives the colour expected at the
    // centre.
    struct ButtonCase
    {
        const char* what;
        bool enabled, toggled;
        Button::ButtonState state;
        bool withOver, withDown, withDisabled;
        Colour expected;   // transparent: nothing drawn
    };

    // Every picture in these tests is the button's size, so the centre pixel belongs to whichever
    // picture was drawn.
    Colour drawnCentre (CVImageButton& button)
    {
        const auto shot = button.createComponentSnapshot (button.getLocalBounds());
        return pixel (shot, button.getWidth() / 2, button.getHeight() / 2);
    }
}

TEST (CVImageButton, stateChoosesPicture)
{
    // The cases fix the order of choice: disabled wins over toggled, toggled on shows the down
    // picture even under the mouse, a missing down picture falls back to over and then to normal,
    // a missing over picture to normal, and a missing disabled picture draws nothing.
    const ButtonCase cases[] = {
        { "normal",                    true,  false, Button::buttonNormal, true,  true,  true,  normalColour },
        { "mouse over",                true,  false, Button::buttonOver,   true,  true,  true,  overColour },
        { "pressed",                   true,  false, Button::buttonDown,   true,  true,  true,  downColour },
        { "toggled on",                true,  true,  Button::buttonNormal, true,  true,  true,  downColour },
        { "toggled on, mouse over",    true,  true,  Button::buttonOver,   true,  true,  true,  downColour },
        { "disabled",                  false, false, Button::buttonNormal, true,  true,  true,  disabledColour },
        { "disabled and toggled on",   false, true,  Button::buttonNormal, true,  true,  true,  disabledColour },
        { "pressed, no down picture",  true,  false, Button::buttonDown,   true,  false, true,  overColour },
        { "pressed, only normal",      true,  false, Button::buttonDown,   false, false, true,  normalColour },
        { "over, no over picture",     true,  false, Button::buttonOver,   false, true,  true,  normalColour },
        { "disabled without picture",  false, false, Button::buttonNormal, true,  true,  false, Colours::transparentBlack },
    };

    for (const auto& c : cases)
    {
        CVImageButton button ("b");
        button.setBounds (0, 0, 40, 20);
        button.setImages (solidImage (40, 20, normalColour),
                          c.withOver ? solidImage (40, 20, overColour) : Image(),
                          c.withDown ? solidImage (40, 20, downColour) : Image(),
                          c.withDisabled ? solidImage (40, 20, disabledColour) : Image());
        button.setToggleState (c.toggled, dontSendNotification);
        button.setEnabled (c.enabled);
        // setState forces the mouse state without mouse events, after the enabled and toggle
        // states are set.
        button.setState (c.state);
        EXPECT_EQ (drawnCentre (button), c.expected) << c.what;
    }
}

// A disabled parent is enough for the disabled picture, though the button itself was never
// disabled.
TEST (CVImageButton, disabledParentDisablesPicture)
{
    Component parent;
    CVImageButton button ("b");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 20, 20);
    button.setImages (solidImage (20, 20, normalColour), {}, {}, solidImage (20, 20, disabledColour));
    parent.setEnabled (false);
    EXPECT_EQ (drawnCentre (button), disabledColour);
}

// fittedBounds scales the picture by the smaller of the width and height ratios and centres it: 20
// by 10 in 40 by 40 scales by 2 to 40 by 20, leaving (40 - 20) / 2 = 10 rows above.
TEST (CVImageButton, pictureFitsCentredKeepingProportions)
{
    struct Fit { int iw, ih, w, h; Rectangle<int> expected; };
    const Fit fits[] = {
        { 162, 62, 81, 31, { 0, 0, 81, 31 } },     // half size exactly
        { 20, 10, 40, 40, { 0, 10, 40, 20 } },     // wider picture: bands above and below
        { 10, 20, 40, 40, { 10, 0, 20, 40 } },     // taller picture: bands left and right
        { 36, 36, 18, 18, { 0, 0, 18, 18 } },
        { 30, 10, 41, 20, { 0, 3, 41, 14 } },      // 41 x 1/3 = 13.67 rounds to 14, offset (20 - 14) / 2
    };
    for (const auto& f : fits)
        EXPECT_EQ (CVImageButton::fittedBounds (f.iw, f.ih, f.w, f.h), f.expected) << f.iw << "x" << f.ih;

    CVImageButton button ("b");
    button.setBounds (0, 0, 40, 40);
    button.setImages (solidImage (20, 10, normalColour), {}, {}, {});
    const auto shot = button.createComponentSnapshot (button.getLocalBounds());
    // Row 5 lies in the band above the picture, which covers rows 10 to 29.
    EXPECT_EQ (pixel (shot, 20, 5), Colours::transparentBlack);    // left unpainted
    EXPECT_EQ (pixel (shot, 20, 20), normalColour);
    // The button reports the same rectangle that fittedBounds gives for this size.
    EXPECT_EQ (button.getImageBounds(), Rectangle<int> (0, 10, 40, 20));
}

// makeCheckBox gives the box its own off and on pictures, so no setImages call is needed.
TEST (CVImageButton, checkBoxTogglesBetweenItsPictures)
{
    CVImageButton box ("check");
    box.makeCheckBox();
    box.setBounds (0, 0, 18, 18);
    EXPECT_FALSE (box.getToggleState());
    const auto off = drawnCentre (box);

    // The click is posted, so messages are pumped before the toggle state is read.
    box.triggerClick();
    pumpMessages();
    EXPECT_TRUE (box.getToggleState());
    const auto on = drawnCentre (box);
    EXPECT_NE (off, on);

    box.setState (Button::buttonOver);
    EXPECT_EQ (drawnCentre (box), on);   // a ticked box stays ticked under the mouse
}

//==============================================================================
namespace
{
    // Distinct colours for the track picture, the thumb picture and the played part's fill.
    const Colour trackColour (0xff00ff00), thumbColour (0xffff0000), playedColour (0xff0000ff);

    struct SliderFixture
    {
        SliderFixture()
        {
            // A 0 to 1 range with no text box leaves the whole 200 px width to the track.
            slider.setRange (0.0, 1.0);
            slider.setTextBoxStyle (Slider::NoTextBox, false, 0, 0);
            slider.setBounds (0, 0, 200, 31);
            // Thumb 10 x 31 and track 200 x 31 on screen.
            slider.setImages (solidImage (20, 62, thumbColour), solidImage (400, 62, trackColour));
            slider.setColour (Slider::trackColourId, playedColour);
        }

        // Sets the value without notifications and returns a snapshot of the whole slider.
        Image shot (double value)
        {
            slider.setValue (value, dontSendNotification);
            return slider.createComponentSnapshot (slider.getLocalBounds());
        }

        CVImageSlider slider;
    };
}

// At 0 the thumb covers x 0 to 9, so x 15 shows the track both in the top row and in the played
// part's row.
TEST (CVImageSlider, valueZeroDrawsThumbAtLeftAndNoPlayedPart)
{
    SliderFixture f;
    const auto image = f.shot (0.0);
    EXPECT_EQ (f.slider.getThumbX(), 0.0f);
    EXPECT_EQ (pixel (image, 5, 5), thumbColour);
    EXPECT_EQ (pixel (image, 15, 5), trackColour);
    EXPECT_EQ (pixel (image, 15, 15), trackColour);   // played part has width 0
}

// At 1 the thumb's left edge is 200 - 10 = 190, so x 197 is thumb and x 187 track; the played fill
// spans rows 13 to 17 from x 10, so row 15 is filled and row 10 is not.
TEST (CVImageSlider, valueOneMeetsTheRightEdgeAndFillsThePlayedPart)
{
    SliderFixture f;
    const auto image = f.shot (1.0);
    EXPECT_EQ (f.slider.getThumbX(), 190.0f);
    EXPECT_EQ (pixel (image, 197, 5), thumbColour);
    EXPECT_EQ (pixel (image, 187, 5), trackColour);
    EXPECT_EQ (pixel (image, 100, 15), playedColour);  // inside (10, 13, 190, 5)
    EXPECT_EQ (pixel (image, 100, 10), trackColour);   // above it
}

// Alpha 254 or a fully transparent colour leaves the played part unfilled; the opaque colour of
// the other tests fills it.
TEST (CVImageSlider, translucentTrackColourNeverFillsThePlayedPart)
{
    SliderFixture f;
    f.slider.setColour (Slider::trackColourId, playedColour.withAlpha ((uint8) 254));
    EXPECT_EQ (pixel (f.shot (1.0), 100, 15), trackColour);
    f.slider.setColour (Slider::trackColourId, Colours::transparentBlack);
    EXPECT_EQ (pixel (f.shot (0.5), 50, 15), trackColour);
}

// Builds a left button event at (50, 15) and calls the handlers directly; the atomic dragging flag
// is set by mouseDown and cleared by mouseUp.
TEST (CVImageSlider, draggingFollowsTheMouseButton)
{
    SliderFixture f;
    auto source = Desktop::getInstance().getMainMouseSource();
    const MouseEvent down (source, { 50, 15 }, ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0,
                           &f.slider, &f.slider, Time::getCurrentTime(), { 50, 15 }, Time::getCurrentTime(), 1, false);
    f.slider.mouseDown (down);
    EXPECT_TRUE (f.slider.dragging.load());
    f.slider.mouseUp (down);
    EXPECT_FALSE (f.slider.dragging.load());
}

//==============================================================================
TEST (CVComboBox, showsThePictureOfTheSelectedItem)
{
    // Four 62 by 62 pictures get ids 1 to 4; selecting id 3 shows the third colour in a 31 px
    // square image view at x 2, and (17, 15) lies inside it.
    CVLookAndFeel lookAndFeel;
    CVComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 200, 31);

    const Colour colours[] = { Colour (0xffff0000), Colour (0xff00ff00), Colour (0xff0000ff), Colour (0xffffff00) };
    for (int id = 1; id <= 4; ++id)
        box.addItemWithImage (solidImage (62, 62, colours[id - 1]), "item " + String (id), id);

    box.setSelectedId (3, dontSendNotification);
    pumpMessages();
    EXPECT_EQ (box.getImageView().getBounds(), Rectangle<int> (2, 0, 31, 31));
    const auto shot = box.createComponentSnapshot (box.getLocalBounds());
    EXPECT_EQ (pixel (shot, 17, 15), colours[2]);

    // The text starts right of the picture.
    Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    // The label starts at x 30 and is 200 - 31 - 20 = 149 px wide and 29 high.
    EXPECT_EQ (label->getBounds(), Rectangle<int> (30, 1, 200 - 31 - 20, 29));
    EXPECT_EQ (label->getText(), "item 3");

    // An id without a picture keeps the one shown.
    box.setSelectedId (99, dontSendNotification);
    pumpMessages();
    // The shown picture is still the third one, whose pixel (0, 0) has the third colour.
    EXPECT_EQ (pixel (box.getShownImage(), 0, 0), colours[2]);

    box.setLookAndFeel (nullptr);
}

// An item added with a picture appears in the root menu as an enabled, unticked item with that
// text, that id and a non-null image.
TEST (CVComboBox, menuItemsCarryTheirPictures)
{
    CVComboBox box;
    box.addItemWithImage (solidImage (62, 62, Colours::red), "All Media", 1);
    PopupMenu::MenuItemIterator items (*box.getRootMenu());
    ASSERT_TRUE (items.next());
    const auto& item = items.getItem();
    EXPECT_EQ (item.text, "All Media");
    EXPECT_EQ (item.itemID, 1);
    EXPECT_TRUE (item.isEnabled);
    EXPECT_FALSE (item.isTicked);
    EXPECT_NE (item.image, nullptr);
}

//==============================================================================
TEST (CVLookAndFeel, textButtonIsAFlatDarkRectangleWithALightOutline)
{
    CVLookAndFeel lookAndFeel;
    TextButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 92, 21);

    const auto shot = button.createComponentSnapshot (button.getLocalBounds());
    // Row 3 lies just inside the outline drawn on row 0.
    const auto face = pixel (shot, 46, 3);
    EXPECT_NEAR (face.getRed(), 0x26, 1);
    EXPECT_EQ (face.getAlpha(), 230);                 // 0.9 of opaque
    EXPECT_EQ (pixel (shot, 46, 10), face);           // flat, no gradient
    const auto edge = pixel (shot, 46, 0);
    EXPECT_GT (edge.getRed(), 0x60);                   // the 0xff8c8c8c outline
    button.setLookAndFeel (nullptr);
}

// Draws the combo box straight into a 100 by 30 image with the button area at x 70, 30 wide; the
// transparent button colour leaves only the arrow's alpha at (85, 15), 255 when enabled and about
// 77, 0.3 of opaque, when disabled.
TEST (CVLookAndFeel, disabledComboBoxDrawsItsArrowFaintly)
{
    CVLookAndFeel lookAndFeel;
    ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setColour (ComboBox::buttonColourId, Colours::transparentBlack);
    box.setColour (ComboBox::arrowColourId, Colours::white);

    auto arrowAlpha = [&] (bool enabled)
    {
        box.setEnabled (enabled);
        Image image (Image::ARGB, 100, 30, true);
        Graphics g (image);
        lookAndFeel.drawComboBox (g, 100, 30, false, 70, 0, 30, 30, box);
        return pixel (image, 85, 15).getAlpha();   // inside the triangle
    };
    EXPECT_EQ (arrowAlpha (true), 255);
    EXPECT_NEAR (arrowAlpha (false), 77, 1);
    box.setLookAndFeel (nullptr);
}

// Reads row 9 through the box's middle: the ring on x 4 to 7 must be brighter than 0.4 in both
// states, while the centre shows the tick colour only when on and the dark body, red within 8 of
// 0x26, when off.
TEST (CVLookAndFeel, radioButtonShowsARingAndADotWhenOn)
{
    CVLookAndFeel lookAndFeel;
    ToggleButton button ("English");
    button.setLookAndFeel (&lookAndFeel);
    button.setRadioGroupId (1);
    button.setColour (ToggleButton::textColourId, Colour (0xff8c8c8c));
    button.setColour (ToggleButton::tickColourId, Colour (0xbbd75c3d));
    button.setBounds (0, 0, 100, 18);

    // The box is 14.85 px wide at x 4, vertically centred: its middle is near
    // (11, 9) and its ring's left side lies between x 4 and 8.
    auto shot = [&] (bool on)
    {
        button.setToggleState (on, dontSendNotification);
        return button.createComponentSnapshot (button.getLocalBounds());
    };
    // Takes the brightest of four pixels so the ring counts wherever its anti-aliased edge falls
    // in that span.
    auto ringBrightness = [] (const Image& image)
    {
        float brightest = 0.0f;
        for (int x = 4; x < 8; ++x)
            brightest = jmax (brightest, pixel (image, x, 9).getBrightness());
        return brightest;
    };
    const auto off = shot (false), on = shot (true);

    EXPECT_GT (ringBrightness (off), 0.4f);
    EXPECT_GT (ringBrightness (on), 0.4f);

    const auto dot = pixel (on, 11, 9);
    EXPECT_GT ((int) dot.getRed(), (int) dot.getGreen() + 60);            // the warm tick colour
    EXPECT_LT (std::abs ((int) pixel (off, 11, 9).getRed() - 0x26), 8);   // the box's own body
    button.setLookAndFeel (nullptr);
}
