/*
 * Checks font choice by the language setting: getUiFont and the default face names switch to a
 * Japanese face only for the exact value "ja", each program font name maps to a family installed
 * on the machine, and the program's look-and-feel resolves fonts to those families. The last test
 * makes sure Japanese text gets real, distinct glyphs in either language. Tests that resolve
 * typefaces install CVLookAndFeel as the default and clear the typeface cache on the way in and
 * out, so faces cached under another look-and-feel do not leak in.
 */
#include "ui/CVLookAndFeel.h"
#include "ui/UiFonts.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace ui_testing;

namespace
{
    // Sets `language` for the scope; nullptr removes it.
    void setLanguage (ScopedSettings& settings, const char* language)
    {
        if (language == nullptr)
            settings.values().removeValue (SettingsKeys::language);
        else
            settings.values().setValue (SettingsKeys::language, language);
    }

    /** The program's look-and-feel as the default, so fonts resolve through it. */
    struct ScopedProgramLookAndFeel
    {
        ScopedProgramLookAndFeel()
        {
            LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            // Cleared so faces resolved under the previous default are looked up again through
            // this one.
            Typeface::clearTypefaceCache();
        }
        ~ScopedProgramLookAndFeel()
        {
            // Reset in the destructor body, before the member look-and-feel is destroyed, so the
            // default never points at a dead object.
            LookAndFeel::setDefaultLookAndFeel (nullptr);
            Typeface::clearTypefaceCache();
        }
        CVLookAndFeel lookAndFeel;
    };

    // One outline per glyph, each shifted so its left edge sits at zero.
    std::vector<Path> glyphOutlines (const Font& font, const String& text)
    {
        GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        std::vector<Path> outlines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            Path p;
            glyphs.getGlyph (i).createPath (p);
            // Compare shapes, not places.
            p.applyTransform (AffineTransform::translation (-glyphs.getGlyph (i).getLeft(), 0.0f));
            outlines.push_back (p);
        }
        return outlines;
    }
}

TEST (UiFonts, labelFontFollowsLanguage)
{
    struct Case { const char* language; int style; const char* typeface; float height; };
    // Only the exact value "ja" selects the Japanese face; "JA", " ja", empty and absent fall
    // back. Style 1 is 14 high, style 2 is 16, and 0 or any other value, such as 7, gives 12.
    const Case cases[] = {
        { "ja", 1, "MS Gothic", 14 }, { "ja", 2, "MS Gothic", 16 }, { "ja", 0, "MS Gothic", 12 },
        { "en", 2, "Arial", 16 }, { "JA", 2, "Arial", 16 }, { "", 1, "Arial", 14 },
        { nullptr, 7, "Arial", 12 }, { " ja", 1, "Arial", 14 },
    };
    ScopedSettings settings;
    for (const auto& c : cases)
    {
        setLanguage (settings, c.language);
        const auto font = getUiFont (c.style);
        const String what = String (c.language == nullptr ? "(absent)" : c.language) + " style " + String (c.style);
        EXPECT_EQ (font.getTypefaceName(), c.typeface) << what;
        EXPECT_EQ (font.getHeight(), c.height) << what;
        // Every style is plain.
        EXPECT_FALSE (font.isBold() || font.isItalic() || font.isUnderlined()) << what;
    }
}

TEST (UiFonts, defaultTypefaceNamesFollowLanguage)
{
    ScopedSettings settings;
    setLanguage (settings, "ja");
    EXPECT_EQ (getDefaultSansSerifFontName(), "MS Gothic");
    EXPECT_EQ (getDefaultSerifFontName(), "MS Gothic");
    EXPECT_EQ (getDefaultMonospacedFontName(), "MS Gothic");
    EXPECT_EQ (getDefaultFallbackFontName(), "MS Gothic");

    // Upper case and empty fall back as well; absent is covered by the first test.
    for (const char* other : { "en", "JA", "" })
    {
        setLanguage (settings, other);
        EXPECT_EQ (getDefaultSansSerifFontName(), "Verdana") << other;
        EXPECT_EQ (getDefaultSerifFontName(), "Times New Roman") << other;
        EXPECT_EQ (getDefaultMonospacedFontName(), "Lucida Console") << other;
        EXPECT_EQ (getDefaultFallbackFontName(), "Tahoma") << other;
    }
}

TEST (UiFonts, programFontNamesMapToInstalledFamilies)
{
    // An unknown name falls back to the sans family.
    const std::pair<const char*, const char*> mapping[] = {
        { "Arial", "Liberation Sans" }, { "MS Gothic", "IPAGothic" }, { "Verdana", "DejaVu Sans" },
        { "Tahoma", "Liberation Sans" }, { "Times New Roman", "Liberation Serif" },
        { "Lucida Console", "DejaVu Sans Mono" }, { "No Such Font At All", "DejaVu Sans" },
    };
    const auto installed = Font::findAllTypefaceNames();
    for (const auto& [name, family] : mapping)
    {
        EXPECT_EQ (getInstalledFamilyFor (name), family) << name;
        // Each mapped family must be among the families installed on the machine.
        EXPECT_TRUE (installed.contains (getInstalledFamilyFor (name))) << name;
    }
    EXPECT_EQ (getCjkFallbackFamily(), "IPAGothic");
}

TEST (UiFonts, lookAndFeelResolvesFontsToInstalledTypefaces)
{
    ScopedSettings settings;
    ScopedProgramLookAndFeel program;
    const std::pair<String, String> cases[] = {
        { "Arial", "Liberation Sans" }, { "MS Gothic", "IPAGothic" },
        { Font::getDefaultSansSerifFontName(), getInstalledFamilyFor (languageDefaultFontNames().sansSerif) },
        { Font::getDefaultMonospacedFontName(), getInstalledFamilyFor (languageDefaultFontNames().monospaced) },
    };
    for (const auto& [name, family] : cases)
    {
        // Resolved through the default look-and-feel set above, which does the name mapping.
        const auto typeface = Font (name, 14.0f, Font::plain).getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << name;
        EXPECT_EQ (typeface->getName(), family) << name;
    }
}

TEST (UiFonts, japaneseTextHasGlyphsInEveryLanguage)
{
    ScopedSettings settings;
    ScopedProgramLookAndFeel program;

    for (const char* language : { "ja", "en" })
    {
        setLanguage (settings, language);
        // Both the UI font and a plain default-constructed font.
        for (const auto& font : { getUiFont (1), Font (14.0f) })
        {
            const auto outlines = glyphOutlines (font, CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"));  // 日本語
            // Three characters must give three glyphs, none dropped or merged.
            ASSERT_EQ (outlines.size(), 3u) << language;
            for (size_t i = 0; i < outlines.size(); ++i)
            {
                EXPECT_FALSE (outlines[i].getBounds().isEmpty()) << language << " glyph " << i << " in " << font.getTypefaceName();
                // Three different characters: a box drawn for missing glyphs
                // would give three equal outlines.
                for (size_t j = i + 1; j < outlines.size(); ++j)
                    EXPECT_NE (outlines[i].toString(), outlines[j].toString()) << language << " glyphs " << i << ", " << j;
            }
        }
    }
}
