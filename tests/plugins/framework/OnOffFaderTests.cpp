/*
 * Tests OnOffFader, which turns an on/off parameter into a per-sample gain and a per-sample
 * effective on value. A switch fades the old state out over rampLength samples while the effect
 * still runs, then fades the new state in, and a change during a fade-out reverses it from the
 * current table position. Further cases check the ramp tables, empty blocks, that a reserved
 * buffer is never reallocated, and that ScopedFlushToZero sets the FTZ bit only for its scope.
 */
#include "framework/OnOffFader.h"
#include "framework/ScopedFlushToZero.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct Block
    {
        std::vector<double> gains;
        std::vector<float> on;
    };

    Block run (OnOffFader& fader, float value, int n)
    {
        // One extra element keeps data() pointing at storage even when n is 0; it is dropped again
        // before returning.
        Block block { std::vector<double> ((size_t) n + 1, -1.0), {} };
        fader.process (value, block.gains.data(), n);
        block.gains.resize ((size_t) n);
        // Copies the n effective on values from the fader's own buffer.
        block.on.assign (fader.getEffectiveOn(), fader.getEffectiveOn() + n);
        return block;
    }
}

TEST (OnOffFader, RampLengthsFollowTheRate)
{
    // Both lengths are 16 ms of samples, with 705.6 cut to 705 at 44.1 kHz.
    EXPECT_EQ (OnOffFader (44100.0, 1.0f).rampLength, 705);
    EXPECT_EQ (OnOffFader (48000.0, 1.0f).rampLength, 768);

    const OnOffFader fader (44100.0, 1.0f);
    EXPECT_EQ (fader.fadeInTable[0], 0.0);
    EXPECT_EQ (fader.fadeOutTable[0], 1.0);
    // fadeInTable[i] is i / 705 and fadeOutTable[i] is (705 - i) / 705.
    EXPECT_EQ (fader.fadeInTable[704], 704.0 * (1.0 / 705.0));
    EXPECT_EQ (fader.fadeOutTable[704], 1.0 * (1.0 / 705.0));
}

TEST (OnOffFader, IdleBlocksPassTheValueWithUnitGain)
{
    OnOffFader fader (44100.0, 1.0f);
    const auto block = run (fader, 1.0f, 64);

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (block.gains[(size_t) i], 1.0);
        EXPECT_EQ (block.on[(size_t) i], 1.0f);
    }

    EXPECT_EQ (fader.state, OnOffFader::idle);
}

TEST (OnOffFader, SwitchingOffFadesOutTheOldStateThenFadesInTheNew)
{
    OnOffFader fader (44100.0, 1.0f);
    const double step = 1.0 / 705.0;

    // The fade-out advances one table step per sample from gain 1: sample i gets (705 - i) / 705.
    const auto first = run (fader, 0.0f, 512);
    EXPECT_EQ (first.gains[0], 1.0);
    EXPECT_EQ (first.gains[1], 704.0 * step);
    EXPECT_EQ (first.gains[511], (705.0 - 511.0) * step);

    for (float on : first.on)
        ASSERT_EQ (on, 1.0f);   // still processed while it fades out

    // The fade-out resumes at position 512, and its last step, 1 / 705, falls on sample 192, since
    // 512 + 193 = 705. From sample 193 the off state fades in from 0 and the effective on value
    // drops to 0.
    const auto second = run (fader, 0.0f, 512);
    EXPECT_EQ (second.gains[0], (705.0 - 512.0) * step);
    EXPECT_EQ (second.gains[192], 1.0 * step);
    EXPECT_EQ (second.on[192], 1.0f);
    EXPECT_EQ (second.gains[193], 0.0);
    EXPECT_EQ (second.on[193], 0.0f);
    EXPECT_EQ (second.gains[511], (511.0 - 193.0) * step);

    // The fade-in resumes at table index 319, reaches 704 at sample 385 and unit gain at 386,
    // after which the fader is idle.
    const auto third = run (fader, 0.0f, 512);
    EXPECT_EQ (third.gains[704 - 319], 704.0 * step);
    EXPECT_EQ (third.gains[705 - 319], 1.0);
    EXPECT_EQ (fader.state, OnOffFader::idle);
    EXPECT_EQ (third.on[511], 0.0f);
}

TEST (OnOffFader, AChangeDuringAFadeOutReversesItInPlace)
{
    OnOffFader fader (44100.0, 1.0f);
    run (fader, 0.0f, 100);
    ASSERT_EQ (fader.position, 100);

    // The fade-in picks up at table position 100: gain 100 / 705 at sample 0 and 704 / 705 at
    // sample 604, then unit gain and idle.
    const auto back = run (fader, 1.0f, 700);
    EXPECT_EQ (fader.state, OnOffFader::idle);
    EXPECT_EQ (back.gains[0], 100.0 * (1.0 / 705.0));
    EXPECT_EQ (back.on[0], 1.0f);
    EXPECT_EQ (back.gains[604], 704.0 * (1.0 / 705.0));
    EXPECT_EQ (back.gains[605], 1.0);
}

TEST (OnOffFader, AnEmptyBlockRecordsTheChange)
{
    OnOffFader fader (44100.0, 1.0f);
    // A block of 0 samples still records the new value and starts a fade-out at position 0, so the
    // next block begins at gain 1.
    run (fader, 0.0f, 0);
    EXPECT_EQ (fader.state, OnOffFader::fadingOut);
    EXPECT_EQ (fader.lastValue, 0.0f);
    EXPECT_EQ (fader.position, 0);

    const auto next = run (fader, 0.0f, 4);
    EXPECT_EQ (next.gains[0], 1.0);
    EXPECT_EQ (next.on[0], 1.0f);
}

TEST (OnOffFader, ReservedBlocksNeedNoAllocation)
{
    OnOffFader fader (44100.0, 1.0f);
    // After reserve(1024), blocks of up to 1024 samples leave the effective-on buffer where it
    // was.
    fader.reserve (1024);
    const auto* storage = fader.getEffectiveOn();
    run (fader, 1.0f, 512);
    run (fader, 0.0f, 1024);
    run (fader, 0.0f, 17);
    EXPECT_EQ (fader.getEffectiveOn(), storage);
}

TEST (ScopedFlushToZero, SetsTheBitForTheScopeAndRestoresTheCallersWord)
{
    // Clears FTZ first, so the test proves that the guard sets it and that leaving the scope
    // restores the cleared word; the caller's original word is put back at the end.
    const unsigned int callers = _mm_getcsr();
    _mm_setcsr (callers & ~ScopedFlushToZero::flushToZeroBit);

    {
        const ScopedFlushToZero guard;
        EXPECT_NE (_mm_getcsr() & ScopedFlushToZero::flushToZeroBit, 0u);

        volatile double tiny = 1.0e-300;
        // The product, about 1e-310, would be subnormal; with FTZ set it is flushed to 0.
        volatile double product = tiny * 1.0e-10;
        EXPECT_EQ (product, 0.0);
    }

    EXPECT_EQ (_mm_getcsr(), callers & ~ScopedFlushToZero::flushToZeroBit);
    _mm_setcsr (callers);
}
