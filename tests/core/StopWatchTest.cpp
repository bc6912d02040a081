/*
 * Checks that lap alternates between storing a start time and recording the elapsed milliseconds.
 * A given start time records at once, and min, mean and max are 0 when there are no laps.
 */
#include "core/StopWatch.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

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
