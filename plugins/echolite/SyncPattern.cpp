/*
 * Turns a normalised parameter value into one of the sync patterns, names each pattern and gives
 * its factor, and turns a beat length and tempo into a delay length folded by octaves into a
 * range. Patterns 1 to 8 come from a table that pairs each name with its factor. Patterns 9 to 27
 * take their names from a second list and compute their factor from the index. name and noteFactor
 * clamp their index first, so any int selects a pattern.
 */
#include "SyncPattern.h"

#include <cmath>

namespace
{
struct Pattern
{
    const char* name;
    double factor;
};

constexpr Pattern shortPatterns[] = {
    { "16", 15.0 }, { "4-3", 20.0 }, { "16.", 22.5 }, { "8", 30.0 },
    { "2-3", 40.0 }, { "8.", 45.0 }, { "4", 60.0 }, { "4.", 90.0 },
};

constexpr const char* multipleNames[] = {
    "4*2", "4*3", "4*4", "4*5", "4*6", "4*7", "4*8", "4*9", "4*10", "4*11",
    "4*12", "4*13", "4*14", "4*15", "4*16", "4*17", "4*18", "4*19", "4*20",
};

constexpr int shortCount = (int) (sizeof (shortPatterns) / sizeof (shortPatterns[0]));
// Both tables are indexed from one pattern number, so together they must cover exactly count
// entries: 8 + 19 = 27.
static_assert (shortCount + (int) (sizeof (multipleNames) / sizeof (multipleNames[0])) == SyncPattern::count);

int clampPattern (int pattern) noexcept
{
    return pattern < 1 ? 1 : (pattern > SyncPattern::count ? SyncPattern::count : pattern);
}
} // namespace

int SyncPattern::forValue (float value) noexcept
{
    const double v = value;
    // For example, 0.05 fails k = 1 (1/27 ≈ 0.037) and passes k = 2 (≈ 0.074), giving 2. A
    // negative value gives 1, and NaN fails every test and gives 27.
    for (int k = 1; k < count; ++k)
        if (v < k / 27.0)
            return k;
    return count;
}

const char* SyncPattern::name (int pattern) noexcept
{
    pattern = clampPattern (pattern);
    return pattern <= shortCount ? shortPatterns[pattern - 1].name : multipleNames[pattern - shortCount - 1];
}

double SyncPattern::noteFactor (int pattern) noexcept
{
    pattern = clampPattern (pattern);
    // Pattern 9 ("4*2") gives 60 * 2 = 120, and pattern 27 ("4*20") gives 1200.
    return pattern <= shortCount ? shortPatterns[pattern - 1].factor : 60.0 * (pattern - 7);
}

double SyncPattern::lengthAtTempo (double beatSamples, double tempo, int longest, int shortest) noexcept
{
    constexpr double atDefaultTempo = 0.008333333333333333; // 1 / 120 BPM
    double length = tempo > 0.0 && std::isfinite (tempo) ? beatSamples / tempo : beatSamples * atDefaultTempo;
    if (! std::isfinite (length) || ! (length > 0.0))
        length = beatSamples * atDefaultTempo;
    // Reached when beatSamples itself is zero, negative or not finite.
    if (! std::isfinite (length) || ! (length > 0.0))
        return shortest;

    // The finiteness checks above keep these loops finite. For example, 100000 with longest 88200
    // halves once to 50000.
    while (length > longest)
        length *= 0.5;
    while (length < shortest)
        length *= 2.0;
    return length;
}
