#include "limiter/LimiterProcessor.h"
#include "limiter/SoftClipTable.h"
#include "limiter/SteadyOutputStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

TEST (SoftClipTable, FollowsTanhOfHalfTheInput)
{
    struct Case { double y; double expected; double tolerance; };
    const Case cases[] = {
        { 1.0, 0.46211715726000974, 0.0 },
        { -1.0, -0.46211715726000974, 0.0 },
        { 0.0, 0.0, 0.0 },
        { 0.5, std::tanh (0.25), 1e-9 },
        { -0.3, std::tanh (-0.15), 1e-9 },
        // Outside the table: the nearest end; NaN reads as 0.
        { 10.0, 0.46211715726000974, 0.0 },
        { -std::numeric_limits<double>::infinity(), -0.46211715726000974, 0.0 },
        { std::numeric_limits<double>::infinity(), 0.46211715726000974, 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (SoftClipTable::clip (c.y), c.expected, c.tolerance) << c.y;

        // The two-lane form used by the limiter gives the same bits in either lane.
        const Double2 pair = SoftClipTable::clip (Double2 { c.y, -c.y }, SoftClipTable::entries());
        EXPECT_EQ (pair[0], SoftClipTable::clip (c.y)) << c.y;
        EXPECT_EQ (pair[1], SoftClipTable::clip (-c.y)) << c.y;
    }

    EXPECT_NEAR (SoftClipTable::clip (0.5), 0.244919, 1e-6);
}

// After the detected level falls below the threshold the gain follows the
// mirrored curve for exactly the release length, then the channel goes idle.
TEST (LimiterProcessor, ReleaseLastsTheReleaseLength)
{
    for (const double releaseLength : { 0.0, 100.0, 2205.5 })
    {
        LimiterProcessor limiter;
        limiter.prepare (44100.0);
        limiter.setThreshold (0.5);
        limiter.setRatioAmount (0.25);
        limiter.setLevel (1.0);
        limiter.setReleaseLength (releaseLength);

        // A reference detector fed the same input tells when the level drops below T.
        SideChain reference;
        reference.prepare (44100.0);

        const double gain = 1.0;
        const float on = 1.0f;
        int belowSince = -1, releasedAfter = -1;

        for (int i = 0; i < 30000 && releasedAfter < 0; ++i)
        {
            double x = i < 4000 ? 1.0 : 0.0;
            const double e = std::fmin (reference.detect (x), 1.0);
            double* io[] = { &x, &x };
            double right = x;
            io[1] = &right;
            limiter.process (io, io, 1, &gain, &on);

            if (e > 0.5)
                belowSince = -1;
            else if (belowSince < 0 && i >= 4000)
                belowSince = i;

            if (belowSince >= 0 && ! limiter.getChannel (0).active)
                releasedAfter = i - belowSince;
        }

        ASSERT_GE (releasedAfter, 0);
        EXPECT_EQ (releasedAfter, (int) std::floor (releaseLength)) << releaseLength;
    }
}

// Each width of the steady output stage that this processor runs gives every
// frame the numbers of the scalar form, in its own channel: the wide forms
// gather table entries and reorder lanes, where a slip shows as a wrong bit.
// The frame count leaves a tail for each narrower form, and nothing past the
// last frame is written.
TEST (SteadyOutputStage, EveryWidthGivesTheScalarNumbers)
{
    const double inf = std::numeric_limits<double>::infinity();
    const int frames = 203;
    std::mt19937 random (5);
    std::uniform_real_distribution<double> sample (-1.5, 1.5), gain (0.0, 2.0);
    // Room past the end, which a form that overran would read.
    std::vector<double> left (frames + 8), right (frames + 8);
    std::vector<Double2> gains (frames + 8);
    for (int i = 0; i < frames; ++i)
    {
        left[i] = sample (random);
        right[i] = sample (random);
        gains[i] = Double2 { gain (random), gain (random) };
    }
    left[5] = std::numeric_limits<double>::quiet_NaN();
    right[6] = -inf;
    left[7] = inf;
    gains[7][0] = 0.0;
    right[8] = 1e308;

    const double drive = 0.93, makeup = 1.7, level = 0.63;
    const double* table = SoftClipTable::entries();
    const auto expected = [&] (double x, double g) { return level * (makeup * SoftClipTable::clip (x * g * drive, table)); };
    const auto sameBits = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; };

    using SteadyOutputStage::Width;
    for (const Width width : { Width::twoLanes, Width::fourLanes, Width::eightLanes })
    {
        if ((int) width > (int) SteadyOutputStage::widest())
            continue;

        std::vector<double> outL (frames + 8, -7.0), outR (frames + 8, -7.0);
        SteadyOutputStage::write ({ left.data(), right.data(), outL.data(), outR.data(), gains.data(),
                                    drive, makeup, level, table }, frames, width);
        for (int i = 0; i < frames; ++i)
        {
            ASSERT_TRUE (sameBits (outL[i], expected (left[i], gains[i][0])))
                << "width " << (int) width << " frame " << i << ": " << outL[i];
            ASSERT_TRUE (sameBits (outR[i], expected (right[i], gains[i][1])))
                << "width " << (int) width << " frame " << i << ": " << outR[i];
        }
        for (int i = frames; i < frames + 8; ++i)
            ASSERT_TRUE (outL[i] == -7.0 && outR[i] == -7.0) << "width " << (int) width << " frame " << i;
    }
}
