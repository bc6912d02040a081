/*
 * Wraps two typefaces and draws each character from the primary unless the primary lacks its own
 * glyph, in which case the fallback draws it. The constructor records the primary's missing-glyph
 * box once, as an outline and an advance; primaryHasGlyph compares each character against that
 * pair and caches the answer under the lock. forEachRun splits text into runs of consecutive
 * characters that go to the same typeface. Widths and glyph positions are built by measuring each
 * run in its own typeface, while ascent, descent and the other font metrics come from the primary
 * alone.
 */
#include "ui/FallbackTypeface.h"

using namespace juce;

namespace
{
    // A noncharacter: no font maps it, so it yields the missing-glyph box.
    constexpr juce_wchar unmappedCharacter = 0xffff;

    // The outline is turned into text so that two glyph shapes can be compared with plain string
    // equality.
    String outlineOf (Typeface& typeface, juce_wchar character)
    {
        Path path;
        typeface.getOutlineForGlyph ((int) character, path);
        return path.toString();
    }
}

FallbackTypeface::FallbackTypeface (Typeface::Ptr primaryTypeface, Typeface::Ptr fallbackTypeface)
    : Typeface (primaryTypeface->getName(), primaryTypeface->getStyle()),
      primary (primaryTypeface),
      fallback (fallbackTypeface)
{
    // This is the missing-glyph box's signature, taken once per instance; a character matching
    // both its outline and its advance is treated as missing.
    missingOutline = outlineOf (*primary, unmappedCharacter);
    missingAdvance = primary->getStringWidth (String::charToString (unmappedCharacter));
}

bool FallbackTypeface::primaryHasGlyph (juce_wchar character)
{
    const ScopedLock sl (lock);
    // The lookup and the later emplace happen under the same lock, so each character is measured
    // at most once per instance.
    const auto known = coverage.find (character);
    if (known != coverage.end())
        return known->second;

    const auto text = String::charToString (character);
    // A difference in either value counts as a real glyph, so a glyph with an empty outline still
    // counts when its advance differs from the box's.
    const bool has = outlineOf (*primary, character) != missingOutline
                  || primary->getStringWidth (text) != missingAdvance;
    coverage.emplace (character, has);
    return has;
}

Typeface& FallbackTypeface::typefaceFor (juce_wchar character)
{
    // With no fallback, every character goes to the primary and the coverage check is skipped.
    return (fallback == nullptr || primaryHasGlyph (character)) ? *primary : *fallback;
}

template <typename Visitor>
void FallbackTypeface::forEachRun (const String& text, Visitor&& visit)
{
    auto start = text.getCharPointer();
    while (! start.isEmpty())
    {
        auto& typeface = typefaceFor (*start);
        auto end = start;
        int length = 0;
        // For example, "aあb" with a Latin primary gives three runs in order: "a" from the primary,
        // "あ" from the fallback, then "b" from the primary.
        while (! end.isEmpty() && &typefaceFor (*end) == &typeface)
        {
            ++end;
            ++length;
        }
        visit (typeface, String (start, (size_t) length));
        start = end;
    }
}

float FallbackTypeface::getAscent() const                 { return primary->getAscent(); }
float FallbackTypeface::getDescent() const                { return primary->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const   { return primary->getHeightToPointsFactor(); }
bool FallbackTypeface::isHinted() const                   { return primary->isHinted(); }

float FallbackTypeface::getStringWidth (const String& text)
{
    float width = 0.0f;
    forEachRun (text, [&] (Typeface& typeface, const String& run) { width += typeface.getStringWidth (run); });
    return width;
}

void FallbackTypeface::getGlyphPositions (const String& text, Array<int>& glyphs, Array<float>& xOffsets)
{
    float x = 0.0f;
    // Each run's own offsets start with a 0, which is skipped; the rest are shifted by x, the
    // width of the runs so far, and the run's last offset is its width. For runs 10 and 8 wide,
    // the offsets end at 10 and then at 18.
    xOffsets.add (0.0f);
    forEachRun (text, [&] (Typeface& typeface, const String& run)
    {
        Array<int> runGlyphs;
        Array<float> runOffsets;
        typeface.getGlyphPositions (run, runGlyphs, runOffsets);
        glyphs.addArray (runGlyphs);
        for (int i = 1; i < runOffsets.size(); ++i)
            xOffsets.add (x + runOffsets[i]);
        x += runOffsets.getLast();
    });
}

// The framework's FreeType typefaces number their glyphs by character.
bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, Path& path)
{
    // The glyph number is cast back to a character so the outline comes from the same typeface
    // that measured it.
    return typefaceFor ((juce_wchar) glyphNumber).getOutlineForGlyph (glyphNumber, path);
}

EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const AffineTransform& transform, float fontHeight)
{
    return typefaceFor ((juce_wchar) glyphNumber).getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}
