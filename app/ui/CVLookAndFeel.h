#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The program's dark look-and-feel: 24 colours, flat rounded text buttons,
    combo boxes and linear sliders, and the mapping of the program's font names
    to installed families with a Japanese-capable fallback. One instance serves
    the whole program (getProgramLookAndFeel). Message thread.
*/
class CVLookAndFeel final : public juce::LookAndFeel_V3
{
public:
    CVLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;

    /** Radio buttons as a ring in their text colour with a dot in their tick
        colour when on; other tick boxes as inherited. */
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    /** Resolves the framework's default names to this program's defaults and
        every name to an installed family, so no text is drawn in a missing
        font (which would be invisible). */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** Every menu shown for a component of the window with the menu bar
        (the bar's menus, combo boxes, context menus) is drawn inside that
        window rather than in a window of its own: under X11 the framework
        closes a modal menu window whenever a window with a native title bar
        is configured, which the window manager does on every click-to-raise,
        activation or return from a dialog, so a menu opened then closed at
        once or before its keys arrived. The main window's minimum size holds
        its longest menu; a dialog is too small for that, so a dialog's menus
        keep their own windows. */
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    /** The installed family a font name is drawn with. */
    static juce::String resolveFamily (const juce::String& typefaceName);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVLookAndFeel)
};

/** The program's one look-and-feel, built on first use and deleted when the
    framework shuts down (after every window is gone). */
CVLookAndFeel& getProgramLookAndFeel();
