#include "compressor/CompressorProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    struct Trace
    {
        int attackSamples = 0;       // samples that used the growing ratio
        int releaseSamples = 0;      // samples on the release curve after the level fell below T
    };

    // A burst of 4000 samples of DC, then silence, one sample per block. A
    // reference detector fed the same input tells where the level is.
    Trace traceBurst (double attackLength, double releaseLength)
    {
        constexpr double threshold = 0.05;
        CompressorProcessor comp;
        comp.prepare (44100.0);
        comp.setThreshold (threshold);
        comp.setRatio (4.0);
        comp.setAttackLength (attackLength);
        comp.setReleaseLength (releaseLength);

        SideChain reference;
        reference.prepare (44100.0);

        const double gain = 1.0;
        const float on = 1.0f;
        Trace trace;
        bool hasBeenAbove = false;

        for (int i = 0; i < 80000; ++i)
        {
            double left = i < 4000 ? 0.5 : 0.0, right = left;
            const double e = reference.detect (left);
            const double attackCountBefore = comp.getChannel (0).attackCount;
            double* io[] = { &left, &right };
            comp.process (io, io, 1, &gain, &on);
            const auto& channel = comp.getChannel (0);

            if (e >= threshold)
            {
                hasBeenAbove = true;
                if (channel.attackCount > attackCountBefore)
                    ++trace.attackSamples;
            }
            else if (hasBeenAbove && channel.active)
            {
                ++trace.releaseSamples;
            }
        }
        return trace;
    }
}

// The ratio grows over the attack length after the level crosses the
// threshold, and the release curve lasts the release length.
TEST (CompressorProcessor, AttackAndReleaseLastTheirLengths)
{
    struct Case { double attack; double release; int attackSamples; int releaseSamples; };
    const Case cases[] = {
        { 4.41, 22030.15, 4, 22030 },   // the mastering preset at 44.1 kHz
        { 441.0, 100.0, 440, 100 },
        { 0.5, 0.0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto trace = traceBurst (c.attack, c.release);
        EXPECT_EQ (trace.attackSamples, c.attackSamples) << c.attack;
        EXPECT_EQ (trace.releaseSamples, c.releaseSamples) << c.release;
    }
}
