/*
 * Exercises the Mixer's double-precision processing through the fixture. A fresh instance fades
 * its gains and pans in from zero over the first block. Each later parameter change ramps linearly
 * across the next block, starting from where the previous block ended. Blocks of one, zero or
 * negative length are also covered. Other checks: in-place processing matches out-of-place
 * processing, the float callback leaves outputs alone, processing allocates nothing, and parameter
 * writes from another thread leave outputs finite.
 */
#include "MixerFixture.h"
#include "host/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace plugin_test;

TEST_F (MixerTest, FirstBlockFadesIn)
{
    // With input B silent, output 0 carries (1 - pan A) times gain A times A, and output 1 carries
    // pan A times gain A times A.
    const auto out = block (constant (1.0, 512), constant (0.0, 512));

    // Gain A ramps 0 -> 1 and pan A 0 -> 0.5 across the block.
    for (int i : { 0, 1, 255, 511 })
    {
        // Ramps take 511 steps over 512 samples, so the last sample lands exactly on the target:
        // at i = 511, g = 1 and p = 0.5, giving 0.5 on each side.
        const double g = i / 511.0, p = 0.5 * i / 511.0;
        EXPECT_NEAR (out[0][(size_t) i], (1.0 - p) * g, 1.0e-12) << i;
        EXPECT_NEAR (out[1][(size_t) i], p * g, 1.0e-12) << i;
    }

    EXPECT_EQ (out[0][0], 0.0);
    EXPECT_EQ (out[0][511], 0.5);

    // Once the targets are reached, each output is 0.5 * A + 0.5 * B = 0.5 + 0.125 on every
    // sample, compared exactly, so a settled block does not ramp.
    const auto steady = block (constant (1.0, 512), constant (0.25, 512));

    for (size_t i = 0; i < 512; ++i)
    {
        ASSERT_EQ (steady[0][i], 0.5 + 0.125) << i;
        ASSERT_EQ (steady[1][i], 0.5 + 0.125) << i;
    }
}

TEST_F (MixerTest, LevelsAndPansSettle)
{
    const auto a = sine (440.0, 44100.0, 512, 0.8);
    const auto b = sine (1000.0, 44100.0, 512, 0.3);

    // Each gain is twice its level parameter, split (1 - pan) to output 0 and pan to output 1. For
    // example, level 1 with pan 0.25 gives 1.5 and 0.5. A negative level is not clamped and
    // inverts its input.
    const struct { float levelA, levelB, panA, panB; double a0, b0, a1, b1; } rows[] = {
        // output 0 = a0 * A + b0 * B, output 1 = a1 * A + b1 * B
        { 0.5f, 0.5f, 0.5f, 0.5f, 0.5, 0.5, 0.5, 0.5 },
        { 0.0f, 0.5f, 0.5f, 0.5f, 0.0, 0.5, 0.0, 0.5 },
        { 1.0f, 0.5f, 0.5f, 0.5f, 1.0, 0.5, 1.0, 0.5 },
        { 0.5f, 0.5f, 0.0f, 1.0f, 1.0, 0.0, 0.0, 1.0 },
        { 0.5f, 1.0f, 1.0f, 0.25f, 0.0, 1.5, 1.0, 0.5 },
        { -0.5f, 0.5f, 0.5f, 0.5f, -0.5, 0.5, -0.5, 0.5 },
    };

    for (const auto& row : rows)
    {
        mixer->setParameter (1, row.levelA);
        mixer->setParameter (2, row.levelB);
        mixer->setParameter (3, row.panA);
        mixer->setParameter (4, row.panB);
        block (a, b);                       // the ramp to the new settings
        const auto out = block (a, b);

        for (size_t i = 0; i < 512; i += 37)
        {
            EXPECT_NEAR (out[0][i], row.a0 * a[i] + row.b0 * b[i], 1.0e-12) << row.levelA << " " << row.panA << " at " << i;
            EXPECT_NEAR (out[1][i], row.a1 * a[i] + row.b1 * b[i], 1.0e-12) << row.levelA << " " << row.panA << " at " << i;
        }
    }
}

TEST_F (MixerTest, AChangeRampsFromWhereTheLastBlockEnded)
{
    block (constant (1.0, 512), constant (0.0, 512));
    mixer->setParameter (1, 1.0f);      // gain A 1 -> 2 across the next block
    const auto out = block (constant (1.0, 512), constant (0.0, 512));

    // The ramp starts at the gain 1 the first block ended on (0.5 per side at pan 0.5) and ends at
    // gain 2; sample 100 is 100/511 of the way.
    EXPECT_DOUBLE_EQ (out[0][0], 0.5);
    EXPECT_DOUBLE_EQ (out[0][511], 1.0);
    EXPECT_NEAR (out[0][100], 0.5 * (1.0 + 100.0 / 511.0), 1.0e-12);
}

TEST_F (MixerTest, ShortBlocks)
{
    // One sample uses the previous gains (0 on a fresh instance), then counts them as reached.
    auto first = block ({ 1.0 }, { 1.0 });
    EXPECT_EQ (first[0][0], 0.0);
    EXPECT_EQ (first[1][0], 0.0);

    auto next = block ({ 1.0, 1.0 }, { 1.0, 1.0 });
    // This block starts at the reached targets, gain 1 and pan 0.5 for both inputs, so output 0 is
    // 0.5 + 0.5.
    EXPECT_EQ (next[0][0], 1.0);

    // An empty block writes nothing but reaches the new values.
    mixer->setParameter (3, 0.0f);
    double untouched = 42.0;
    double* outputs[] = { &untouched, &untouched };
    double input = 1.0;
    double* inputs[] = { &input, &input };
    // Zero and negative frame counts are both taken as empty blocks; the shared sentinel output
    // would change if either wrote a sample.
    mixer->get()->processDoubleReplacing (mixer->get(), inputs, outputs, 0);
    mixer->get()->processDoubleReplacing (mixer->get(), inputs, outputs, -5);
    EXPECT_EQ (untouched, 42.0);

    // Pan A at 0 sends all of A to output 0 from the first sample, which shows the empty blocks
    // reached the new pan.
    auto after = block ({ 1.0, 1.0 }, { 0.0, 0.0 });
    EXPECT_EQ (after[0][0], 1.0);
    EXPECT_EQ (after[1][0], 0.0);
}

TEST_F (MixerTest, ProcessesInPlace)
{
    // Two warm-up blocks finish the fade-in and the pan ramp, so the expected block and the
    // in-place block both run at the same steady gains.
    block (constant (0.0, 64), constant (0.0, 64));
    mixer->setParameter (3, 0.25f);
    block (constant (0.0, 64), constant (0.0, 64));

    auto left = sine (300.0, 44100.0, 64, 0.7);
    auto right = sine (5000.0, 44100.0, 64, 0.4);
    const auto expected = block (left, right);

    // Outputs alias inputs, so each written sample overwrites an input; the result must still
    // match the out-of-place run.
    mixer->processDouble ({ left.data(), right.data() }, { left.data(), right.data() }, 64);

    for (size_t i = 0; i < 64; ++i)
    {
        ASSERT_DOUBLE_EQ (left[i], expected[0][i]) << i;
        ASSERT_DOUBLE_EQ (right[i], expected[1][i]) << i;
    }
}

TEST_F (MixerTest, SinglePrecisionLeavesTheOutputAlone)
{
    float in[4] = { 1, 2, 3, 4 }, out[4] = { 9, 9, 9, 9 };
    float* inputs[] = { in, in };
    float* outputs[] = { out, out };
    // Only the double-precision callback mixes; the float callback writes no output, which is
    // checked against the sentinel 9.
    mixer->get()->processReplacing (mixer->get(), inputs, outputs, 4);

    for (float v : out)
        EXPECT_EQ (v, 9.0f);
}

TEST_F (MixerTest, ProcessingAllocatesNothing)
{
    auto a = whiteNoise (512, 1), b = whiteNoise (512, 2);
    std::vector<double> out0 (512), out1 (512);
    double* inputs[] = { a.data(), b.data() };
    double* outputs[] = { out0.data(), out1.data() };
    AEffect* effect = mixer->get();
    mixer->setParameter (1, 0.8f);

    {
        AllocationCounter creation;
        PluginInstance another (library, host);
        ASSERT_GT (creation.count(), 0u);   // the counter does see the plug-in's allocations
    }

    AllocationCounter allocations;

    // Alternating 512 and 100 frames, with a level change pending, covers a ramping first block
    // and steady blocks of two sizes.
    for (int i = 0; i < 8; ++i)
        effect->processDoubleReplacing (effect, inputs, outputs, i % 2 == 0 ? 512 : 100);

    EXPECT_EQ (allocations.count(), 0u);
}

TEST_F (MixerTest, ParameterChangesMeetBlocksBetweenThem)
{
    // The host writes parameters on its message thread while its audio
    // thread processes; each block sees one consistent set of values.
    std::atomic<bool> running { true };
    // The writer cycles through parameters 1 to 4, also reading values and display text, and races
    // the processing loop until it is stopped.
    std::thread writer ([&] {
        for (int i = 0; running; ++i)
        {
            mixer->setParameter (1 + i % 4, (float) (i % 100) / 100.0f);
            (void) mixer->getParameter (1 + (i + 1) % 4);
            (void) mixer->parameterDisplay (1 + (i + 2) % 4);
        }
    });

    auto a = whiteNoise (256, 3), b = whiteNoise (256, 4);
    std::vector<double> out0 (256), out1 (256);

    for (int i = 0; i < 500; ++i)
        mixer->processDouble ({ a.data(), b.data() }, { out0.data(), out1.data() }, 256);

    running = false;
    writer.join();

    // Only finiteness is checked, since exact values depend on thread timing.
    for (double v : out0)
        ASSERT_TRUE (std::isfinite (v));
}
