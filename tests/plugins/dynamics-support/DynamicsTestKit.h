#pragma once

// Shared by the Limiter and Compressor tests: one instance of the effect
// loaded through the test host, the signals whose detected level is known,
// and the checks that hold for both effects in the same way.

#include "host/AllocationCounter.h"
#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace dynamics_test
{
using namespace plugin_test;

// A fresh instance of the library `fileName` for each test.
class DynamicsTest : public ::testing::Test
{
protected:
    explicit DynamicsTest (const char* fileName) : library (fileName) {}

    void SetUp() override
    {
        ASSERT_TRUE (library.isLoaded()) << library.getError();
        instance = std::make_unique<PluginInstance> (library, host);
        ASSERT_TRUE (instance->isValid());
    }

    // The same signal into both channels.
    std::vector<std::vector<double>> run (const std::vector<double>& signal, int blockSize = 512)
    {
        return instance->processDoubleInBlocks ({ signal, signal }, blockSize);
    }

    FakeHost host;
    PluginLibrary library;
    std::unique_ptr<PluginInstance> instance;
};

// +/-A at Nyquist: the side chain detects it at +10 dB.
inline std::vector<double> alternating (double amplitude, int frames)
{
    std::vector<double> signal ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        signal[(size_t) i] = (i % 2 == 0) ? amplitude : -amplitude;
    return signal;
}

// Switched off, the effect hands back the noise it is given unchanged.
inline void expectOffPassesTheInputBitForBit (PluginInstance& effect, unsigned leftSeed, unsigned rightSeed)
{
    effect.setParameter (0, 0.0f);

    const auto left = whiteNoise (5000, leftSeed, 0.9);
    const auto right = whiteNoise (5000, rightSeed, 0.9);
    const auto out = effect.processDoubleInBlocks ({ left, right }, 512);

    EXPECT_EQ (out[0], left);
    EXPECT_EQ (out[1], right);
}

struct DisplayCase
{
    int index;
    float value;
    const char* display;
};

inline void expectDisplays (PluginInstance& effect, const std::vector<DisplayCase>& cases)
{
    for (const auto& c : cases)
    {
        effect.setParameter (c.index, c.value);
        EXPECT_EQ (effect.parameterDisplay (c.index), c.display) << c.index << " " << c.value;
    }
}

// Both effects have five parameters.
inline void expectNamesAndLabels (PluginInstance& effect, const char* const (&names)[5], const char* const (&labels)[5])
{
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (effect.parameterName (i), names[i]);
        EXPECT_EQ (effect.parameterLabel (i), labels[i]);
    }
}

// A host that changes its block size must not make every block allocate:
// only a block longer than any before may.
inline void expectAlternatingBlockSizesAllocateOnlyOnce (PluginInstance& effect, const std::function<void()>& applyPreset)
{
    {
        AllocationCounter preparing;
        effect.prepare (44100.0f);
        ASSERT_GT (preparing.count(), 0u) << "the plug-in's allocations are not counted";
    }
    applyPreset();

    std::vector<double> left (8192, 0.25), right (8192, -0.25);
    double* io[] = { left.data(), right.data() };
    const auto block = [&] (int n) { effect.get()->processDoubleReplacing (effect.get(), io, io, n); };

    {
        // The first blocks after the rate is set find their room made.
        AllocationCounter first;
        block (512);
        block (4096);
        EXPECT_EQ (first.count(), 0u);
    }

    block (8192);   // longer than any before: the one block that may allocate
    AllocationCounter allocations;
    for (int i = 0; i < 10; ++i)
    {
        // Switched off and on again now and then: the fade runs through long blocks too.
        if (i == 3 || i == 6)
            effect.setParameter (0, i == 3 ? 0.0f : 1.0f);
        block (512);
        block (8192);
        block (1);
        block (0);
    }
    EXPECT_EQ (allocations.count(), 0u);
}

} // namespace dynamics_test
