#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The program's label fonts and default typeface names, which follow the
    `language` setting ("ja" selects the Japanese font), and their mapping to
    fonts installed on Linux. Message thread (reads the settings store only).
*/

/** A plain label font: "Arial" (or "MS Gothic" for "ja"), 16 px for style 2,
    14 px for style 1, 12 px for every other style. */
juce::Font getUiFont (int style);

juce::String getDefaultSansSerifFontName();
juce::String getDefaultSerifFontName();
juce::String getDefaultMonospacedFontName();
juce::String getDefaultFallbackFontName();

/** The framework's default typeface names as this program sets them. Built on
    first use from the language of that moment and fixed for the process, so a
    language change reaches them only after a restart. */
struct DefaultFontNames
{
    juce::String sansSerif, serif, monospaced, fallback;
};
const DefaultFontNames& languageDefaultFontNames();

/** The installed family that stands in for a font name the program uses
    ("Arial" -> Liberation Sans, "MS Gothic" -> IPAGothic, ...). Names without
    a stand-in, and stand-ins that are not installed, fall back along a list of
    free families; an installed name is returned as it is. */
juce::String getInstalledFamilyFor (const juce::String& fontName);

/** An installed family with Japanese glyphs, for characters the chosen font
    lacks; empty when none is installed. */
juce::String getCjkFallbackFamily();
