/*
 * Tests the helpers that join path parts, format a count of seconds as hours, minutes and seconds,
 * and time laps in milliseconds.
 */
#include "core/Helpers.h"

#include <gtest/gtest.h>
#include <limits>
#include <thread>

// A separator is added only when the base does not already end in a slash or backslash. An empty
// base gives a leading slash. A null part ends the list, so "ignored" never appears.
TEST (JoinPath, separatorsTable)
{
    struct Row { std::string base; std::vector<const char*> parts; std::string expected; };
    const std::vector<Row> rows {
        { "/opt/corvela",  { "Plugins" },                          "/opt/corvela/Plugins" },
        { "/opt/corvela/", { "Plugins" },                          "/opt/corvela/Plugins" },
        { "C:\\corvela\\", { "Plugins" },                          "C:\\corvela\\Plugins" },
        { "/opt",          { "Localize", "strings.trans" },        "/opt/Localize/strings.trans" },
        { "",              { "Plugins" },                          "/Plugins" },
        { "/opt",          { "a", nullptr, "ignored" },            "/opt/a" },
    };

    for (const auto& row : rows)
    {
        auto text = row.base;
        text = joinPathParts (text, row.parts);
        EXPECT_EQ (text, row.expected) << row.base;
    }

    EXPECT_EQ (joinPath (std::string ("/a"), "b", "c"), "/a/b/c");
}

// Seconds are cut, not rounded: 59.999 gives 00:00:59. Hours are not wrapped at 24 and may take
// three digits. NaN, both infinities and negative values all give zero.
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

// With no start stored, lap records the start. Otherwise lap stores the elapsed milliseconds and
// sets start back to 0. The statistics are 0 while there are no laps.
TEST (StopWatch, alternatesBetweenStartAndLap)
{
    StopWatch watch;
    EXPECT_EQ (watch.getMean(), 0.0);
    EXPECT_EQ (watch.getMin(), 0.0);

    watch.lap();
    EXPECT_NE (watch.start, 0);
    EXPECT_TRUE (watch.laps.empty());

    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    watch.lap();
    ASSERT_EQ (watch.laps.size(), 1u);
    EXPECT_EQ (watch.start, 0);
    EXPECT_GE (watch.laps[0], 4.0);

    watch.lap (StopWatch::nowMicroseconds() - 10000);  // a given start time records at once
    ASSERT_EQ (watch.laps.size(), 2u);
    EXPECT_GE (watch.laps[1], 10.0);
    EXPECT_LE (watch.getMin(), watch.getMean());
    EXPECT_GE (watch.getMax(), watch.getMean());

    watch.clear();
    EXPECT_TRUE (watch.laps.empty());
    EXPECT_EQ (watch.getMax(), 0.0);
}
