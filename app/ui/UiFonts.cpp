#include "ui/UiFonts.h"

#include "core/Settings.h"

using namespace juce;

namespace
{
    const char* const japaneseFont = "MS Gothic";

    bool languageIsJapanese()
    {
        // Without a settings store or its user settings, the language counts as not Japanese; a
        // missing key yields a placeholder that never equals "ja".
        if (appSettings == nullptr)
            return false;
        if (auto* settings = appSettings->getUserSettings())
            return settings->getValue (SettingsKeys::language, "<nonexist>") == "ja";
        return false;
    }

    const StringArray& installedFamilies()
    {
        // Listed on first use and kept; later calls compare against this snapshot.
        static const StringArray families = Font::findAllTypefaceNames();
        return families;
    }

    bool isInstalled (const String& family)
    {
        return installedFamilies().contains (family);
    }

    // Free families in order of preference for each name the program uses.
    // Liberation is metric-compatible with the Windows core fonts; DejaVu Sans
    // is the Verdana-like face; IPAGothic covers Japanese.
    StringArray standInsFor (const String& name)
    {
        if (name == "Arial" || name == "Tahoma" || name == "Helvetica")
            return { "Liberation Sans", "DejaVu Sans" };
        if (name == "Verdana" || name == "Bitstream Vera Sans")
            return { "DejaVu Sans", "Liberation Sans" };
        if (name == "Times New Roman" || name == "Bitstream Vera Serif")
            return { "Liberation Serif", "DejaVu Serif" };
        if (name == "Lucida Console" || name == "Bitstream Vera Sans Mono" || name == "Courier New")
            return { "DejaVu Sans Mono", "Liberation Mono" };
        if (name == japaneseFont)
            return { "IPAGothic", "IPAPGothic", "Noto Sans CJK JP", "Droid Sans Fallback" };
        return {};
    }

    const StringArray lastResorts { "DejaVu Sans", "Liberation Sans" };
}

Font getUiFont (int style)
{
    const float height = style == 2 ? 16.0f : (style == 1 ? 14.0f : 12.0f);
    const String typeface = languageIsJapanese() ? japaneseFont : "Arial";
    return Font (typeface, height, Font::plain);
}

String getDefaultSansSerifFontName()  { return languageIsJapanese() ? japaneseFont : "Verdana"; }
String getDefaultSerifFontName()      { return languageIsJapanese() ? japaneseFont : "Times New Roman"; }
String getDefaultMonospacedFontName() { return languageIsJapanese() ? japaneseFont : "Lucida Console"; }
String getDefaultFallbackFontName()   { return languageIsJapanese() ? japaneseFont : "Tahoma"; }

const DefaultFontNames& languageDefaultFontNames()
{
    static const DefaultFontNames names { getDefaultSansSerifFontName(), getDefaultSerifFontName(),
                                          getDefaultMonospacedFontName(), getDefaultFallbackFontName() };
    return names;
}

String getInstalledFamilyFor (const String& fontName)
{
    if (isInstalled (fontName))
        return fontName;

    for (const auto& candidate : standInsFor (fontName))
        if (isInstalled (candidate))
            return candidate;

    for (const auto& candidate : lastResorts)
        if (isInstalled (candidate))
            return candidate;

    // With none of those installed, the first listed family is used; StringArray's operator[]
    // gives an empty String if the list is empty.
    return installedFamilies()[0];
}

String getCjkFallbackFamily()
{
    for (const auto& candidate : standInsFor (japaneseFont))
        if (isInstalled (candidate))
            return candidate;
    return {};
}
