/*
 * Table test of formatSeconds. Values are cut to whole seconds, hours keep counting past 24 with
 * no day part, and NaN, infinities and negatives format as zero.
 */
#include "core/TimeFormat.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

TEST (FormatSeconds, table)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, const char*>> rows {
        { 0.0, "00:00:00" }, { 59.9, "00:00:59" }, { 59.999, "00:00:59" }, { 3599.5, "00:59:59" },
        { 3600.0, "01:00:00" }, { 86400.0, "24:00:00" }, { 360000.0, "100:00:00" }, { 61.0, "00:01:01" },
        { nan, "00:00:00" }, { inf, "00:00:00" }, { -inf, "00:00:00" }, { -5.0, "00:00:00" },
    };

    for (const auto& [seconds, expected] : rows)
        EXPECT_EQ (formatSeconds (seconds), juce::String (expected)) << seconds;
}
