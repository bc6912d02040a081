/*
 * Tests how SyncPattern turns a 0..1 parameter value into a note-pattern index with its name and
 * note factor, and how lengthAtTempo turns a factor and a tempo into a delay length in samples.
 * The length cases check that over-long results are halved and too-short ones doubled until they
 * fit the given bounds, and that an unusable tempo falls back to 120 BPM.
 */
#include "echolite/SyncPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (SyncPattern, ValuesPickTheNoteValues)
{
    // Each row gives a parameter value, the pattern index it must select, and that pattern's name
    // and note factor; values outside 0..1 clamp to the first or last pattern.
    struct Case { float value; int pattern; const char* name; double factor; };
    const Case cases[] = {
        { 0.0f, 1, "16", 15.0 },
        { (float) (2.0 / 27.0), 3, "16.", 22.5 },
        { (float) (6.0 / 27.0), 7, "4", 60.0 },
        { 0.2222222f, 6, "8.", 45.0 },          // just below 6/27
        { (float) (8.5 / 27.0), 9, "4*2", 120.0 },
        { (float) (26.0 / 27.0), 27, "4*20", 1200.0 },
        { 2.0f, 27, "4*20", 1200.0 },
        { -1.0f, 1, "16", 15.0 },
    };

    for (const auto& c : cases)
    {
        const int k = SyncPattern::forValue (c.value);
        EXPECT_EQ (k, c.pattern) << c.value;
        EXPECT_STREQ (SyncPattern::name (k), c.name);
        EXPECT_EQ (SyncPattern::noteFactor (k), c.factor);
    }
}

TEST (SyncPattern, LengthAtTempo)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double factor; double tempo; double samples; };
    const Case cases[] = {
        { 60.0, 120.0, 22050.0 },
        { 60.0, 60.0, 44100.0 },
        { 15.0, 120.0, 5512.5 },
        { 1200.0, 120.0, 220500.0 },    // 441000 halved once to the line's length
        { 1200.0, 30.0, 220500.0 },     // 1764000 halved three times
        { 15.0, 2000.0, 661.5 },        // 330.75 is below 10 ms: doubled
        { 60.0, 0.0, 22050.0 },         // no tempo: 120 BPM
        { 60.0, -90.0, 22050.0 },
        { 60.0, inf, 22050.0 },
        { 60.0, nan, 22050.0 },
        { 60.0, 1e-320, 22050.0 },      // a length that overflows
    };

    // 220500 and 441 are the longest and shortest lengths the result may take. The first argument
    // divided by the tempo gives the raw length: 44100 * 60 / 120 = 22050 samples, which already
    // fits both bounds.
    for (const auto& c : cases)
        EXPECT_EQ (SyncPattern::lengthAtTempo (44100.0 * c.factor, c.tempo, 220500, 441), c.samples)
            << c.factor << " " << c.tempo;
}
