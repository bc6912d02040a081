/*
 * Runs two rules against every effect that takes a sample rate, one library per parameterized
 * case. Before any rate is announced, the sound passes through unchanged. A block far longer than
 * the announced 512 frames allocates nothing and matches the same sound processed in 512-frame
 * blocks. The fixture loads the library, asserts its channel counts against the table, and builds
 * noise inputs with a fixed seed per channel.
 */
#include "host/AllocationCounter.h"
#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace plugin_test;

// Rules every effect follows through the shared framework, whatever it does
// to the sound.
namespace
{
    // Expected input and output counts, asserted in SetUp before each test body runs.
    struct Case
    {
        const char* file;
        int inputs;
        int outputs;
    };

    // Every effect that needs a rate (the Mixer runs without one).
    const Case effectsWithRate[] = { { "EFX1", 2, 2 }, { "EFX2", 2, 2 }, { "EFX3", 2, 2 }, { "EFX4", 1, 2 },
                                     { "EFX5", 2, 2 }, { "EFX7", 2, 2 }, { "EFX8", 2, 2 } };

    class FrameworkRules : public ::testing::TestWithParam<Case>
    {
    protected:
        void SetUp() override
        {
            library = std::make_unique<PluginLibrary> (GetParam().file);
            ASSERT_TRUE (library->isLoaded()) << library->getError();
            instance = std::make_unique<PluginInstance> (*library, host);
            ASSERT_TRUE (instance->isValid());
            ASSERT_EQ (instance->get()->numInputs, GetParam().inputs);
            ASSERT_EQ (instance->get()->numOutputs, GetParam().outputs);
        }

        std::vector<std::vector<double>> noiseInputs (int frames) const
        {
            std::vector<std::vector<double>> inputs;
            for (int c = 0; c < GetParam().inputs; ++c)
                inputs.push_back (whiteNoise (frames, 40u + (unsigned) c, 0.5));
            return inputs;
        }

        FakeHost host;
        std::unique_ptr<PluginLibrary> library;
        std::unique_ptr<PluginInstance> instance;
    };
}

TEST_P (FrameworkRules, BeforeARateTheSoundPassesUnchanged)
{
    const auto inputs = noiseInputs (700);
    const auto outputs = instance->processDouble (inputs);

    for (int c = 0; c < GetParam().outputs; ++c)
    {
        // Outputs past the last input must be silent: EFX4 has 1 input and 2 outputs, so its
        // output 1 must be 700 zeros.
        const auto expected = c < GetParam().inputs ? inputs[(size_t) c] : std::vector<double> (700, 0.0);
        EXPECT_EQ (outputs[(size_t) c], expected) << "output " << c;
    }
}

TEST_P (FrameworkRules, BlocksLongerThanAnnouncedAllocateNothingAndMatchShortOnes)
{
    // One instance takes the sound in blocks far longer than the 512 it was
    // told of, another in the announced size; switched on, at rest, both must
    // agree once the per-block parameter ramps have settled.
    instance->prepare (48000.0f, 512);
    PluginInstance shortBlocks (*library, host);
    shortBlocks.prepare (48000.0f, 512);
    // Parameter 0 is set to 1.0 only on two-input effects; EFX4, the one-input case, keeps its
    // default.
    if (GetParam().inputs == 2)
        for (auto* effect : { instance.get(), &shortBlocks })
            effect->setParameter (0, 1.0f);

    // 96000 frames are two seconds at 48000 Hz, all handed over in one call.
    const int frames = 48000 * 2;
    const auto inputs = noiseInputs (frames);
    std::vector<std::vector<double>> outputs ((size_t) GetParam().outputs, std::vector<double> ((size_t) frames));

    // The first blocks settle the fades and parameter ramps on both.
    const auto settle = noiseInputs (4096);
    // Both instances get the same 4096 frames, eight 512-frame blocks, so they enter the long
    // block with the same state.
    instance->processDoubleInBlocks (settle, 512);
    shortBlocks.processDoubleInBlocks (settle, 512);

    {
        std::vector<double*> in, out;
        for (auto& channel : inputs)
            in.push_back (const_cast<double*> (channel.data()));
        for (auto& channel : outputs)
            out.push_back (channel.data());

        AEffect* effect = instance->get();
        // The counter spans only the single long call, not the settling blocks or the short-block
        // run.
        AllocationCounter allocations;
        effect->processDoubleReplacing (effect, in.data(), out.data(), frames);
        EXPECT_EQ (allocations.count(), 0u);
    }

    const auto expected = shortBlocks.processDoubleInBlocks (inputs, 512);
    for (size_t c = 0; c < outputs.size(); ++c)
    {
        EXPECT_TRUE (std::all_of (outputs[c].begin(), outputs[c].end(), [] (double x) { return std::isfinite (x); }));
        double largest = 0.0;
        for (size_t i = 0; i < outputs[c].size(); ++i)
            largest = std::max (largest, std::fabs (outputs[c][i] - expected[c][i]));
        // The two runs must agree to within 1e-9 rather than exactly.
        EXPECT_LT (largest, 1.0e-9) << "output " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (OurEffects, FrameworkRules, ::testing::ValuesIn (effectsWithRate),
                          [] (const auto& info) { return std::string (info.param.file); });
