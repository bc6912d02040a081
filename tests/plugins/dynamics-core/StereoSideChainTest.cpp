#include "dynamics-core/StereoSideChain.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof (double)) == 0;
    }
}

// The paired detector must give the scalar detector's envelopes bit for bit,
// also where its filters overflow: huge finite samples drive the shelves to
// infinity and NaN, and the order of additions in the paired form is only
// harmless if those cases come out the same. Rates include one where the high
// shelf's coefficients change sign (its corner clamped near half the rate).
TEST (StereoSideChain, EnvelopesEqualTheScalarDetector)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    for (const double rate : { 44100.0, 48000.0, 2500.0 })
    {
        for (const double huge : { 0.0, 1e308, -DBL_MAX, 3e307 })
        {
            std::vector<double> left, right;
            for (int i = 0; i < 3000; ++i)
            {
                left.push_back (std::sin (i * 0.05) * (i % 7 == 0 ? 1.5 : 0.4));
                right.push_back (i % 2 == 0 ? 0.8 : -0.8);
            }
            left[100] = inf;
            left[101] = nan;
            right[200] = -inf;
            left[300] = right[300] = -0.0;
            left[400] = 1e-310;
            left[1500] = huge;
            right[1700] = huge;
            right[1701] = -huge;

            SideChain scalarLeft, scalarRight, pairedLeft, pairedRight;
            for (auto* chain : { &scalarLeft, &scalarRight, &pairedLeft, &pairedRight })
                chain->prepare (rate);

            // Blocks of changing length, so the hand-over of states between blocks counts too.
            std::vector<Double2> envelopes (left.size());
            for (size_t start = 0, length = 1; start < left.size(); start += length, length = length * 3 % 509 + 1)
            {
                const int n = (int) std::min (length, left.size() - start);
                StereoSideChain paired (pairedLeft, pairedRight);
                paired.detect (left.data() + start, right.data() + start, envelopes.data() + start, n);
                paired.store (pairedLeft, pairedRight);
            }

            for (size_t i = 0; i < left.size(); ++i)
            {
                const double expectedLeft = scalarLeft.detect (left[i]);
                const double expectedRight = scalarRight.detect (right[i]);
                ASSERT_TRUE (sameBits (envelopes[i][0], expectedLeft))
                    << "rate " << rate << " huge " << huge << " frame " << i << ": " << envelopes[i][0] << " vs " << expectedLeft;
                ASSERT_TRUE (sameBits (envelopes[i][1], expectedRight))
                    << "rate " << rate << " huge " << huge << " frame " << i << ": " << envelopes[i][1] << " vs " << expectedRight;
            }
        }
    }
}
