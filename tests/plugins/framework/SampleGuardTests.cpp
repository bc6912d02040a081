/*
 * Tests finiteOrSilence, which turns any NaN or infinity into +0.0 and returns every finite double
 * unchanged, and allFinite, which reports whether a block holds only finite samples. Results are
 * compared as bit patterns, so -0.0, subnormals and the sign of the silence all count.
 */
#include "framework/SampleGuard.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// memcpy reads the bits without breaking aliasing rules.
std::uint64_t bitsOf (double x)
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

double fromBits (std::uint64_t bits)
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
} // namespace

TEST (SampleGuard, NonFiniteSamplesBecomePositiveSilence)
{
    using limits = std::numeric_limits<double>;
    // NaNs of both signs, quiet and signalling, and both infinities, all expected to become the
    // bits of +0.0.
    const double cases[] = {
        limits::quiet_NaN(), -limits::quiet_NaN(), limits::signaling_NaN(),
        fromBits (0x7fffffffffffffffull), fromBits (0xfff0000000000001ull),
        limits::infinity(), -limits::infinity(),
    };
    for (double x : cases)
        EXPECT_EQ (bitsOf (finiteOrSilence (x)), bitsOf (0.0)) << std::hex << bitsOf (x);
}

TEST (SampleGuard, FiniteSamplesPassBitForBit)
{
    // Includes -0.0, the largest values and subnormals, none of which may be flushed or changed.
    const double cases[] = {
        0.0, -0.0, 1.0, -0.25, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN,
        DBL_TRUE_MIN, -DBL_TRUE_MIN, fromBits (0x7fefffffffffffffull), 1e300, -3.5e-310,
    };
    for (double x : cases)
        EXPECT_EQ (bitsOf (finiteOrSilence (x)), bitsOf (x)) << x;
}

// The block check sees a non-finite sample wherever it sits: in either lane of
// the paired pass, in the odd last sample, or as the only sample.
TEST (SampleGuard, BlockCheckFindsANonFiniteSampleAnywhere)
{
    using limits = std::numeric_limits<double>;
    const double bad[] = { limits::quiet_NaN(), -limits::infinity(), fromBits (0x7ff0000000000001ull) };

    for (int length : { 1, 2, 7, 512 })
    {
        std::vector<double> block ((size_t) length, 0.5);
        // DBL_MAX is finite and must not be reported, even in the middle of the block.
        block[(size_t) length / 2] = DBL_MAX;
        EXPECT_TRUE (allFinite (block.data(), length)) << length;

        for (int at : { 0, length / 2, length - 1 })
            for (double x : bad)
            {
                std::vector<double> poisoned = block;
                poisoned[(size_t) at] = x;
                EXPECT_FALSE (allFinite (poisoned.data(), length)) << length << " at " << at;
            }
    }

    // A block of 0 samples counts as finite, even with a null pointer.
    EXPECT_TRUE (allFinite (nullptr, 0));
}
