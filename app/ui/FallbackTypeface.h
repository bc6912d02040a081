#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>

/*  A typeface that draws each character from its primary typeface when that
    has a glyph for it, and from a fallback typeface otherwise.

    The framework's FreeType typefaces answer a missing character with the
    font's "missing glyph" box instead of asking their fallback, so Japanese
    text in a Latin font would show boxes. A character counts as missing when
    its outline and advance equal those of a character no font maps.

    Any thread: the coverage cache has its own lock.
*/
class FallbackTypeface final : public juce::Typeface
{
public:
    FallbackTypeface (juce::Typeface::Ptr primary, juce::Typeface::Ptr fallback);

    /** Whether the primary typeface has its own glyph for the character. */
    bool primaryHasGlyph (juce::juce_wchar character);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    /** Splits text into runs that one typeface draws. */
    template <typename Visitor>
    void forEachRun (const juce::String& text, Visitor&& visit);

    juce::Typeface& typefaceFor (juce::juce_wchar character);

    juce::Typeface::Ptr primary, fallback;
    juce::String missingOutline;
    float missingAdvance = 0.0f;

    juce::CriticalSection lock;
    std::unordered_map<juce::juce_wchar, bool> coverage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};
