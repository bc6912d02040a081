#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plugin_test;

// The limiter and the compressor detect each channel on its own: a loud left
// channel is turned down without touching the right one, whose output is the
// same, sample for sample, whatever the left channel does.
namespace
{
    class DynamicsChannels : public ::testing::TestWithParam<const char*> {};

    std::vector<std::vector<double>> runOn (const char* file, const std::vector<double>& left, const std::vector<double>& right)
    {
        PluginLibrary library (file);
        EXPECT_TRUE (library.isLoaded()) << library.getError();
        FakeHost host;
        PluginInstance effect (library, host);
        effect.prepare (48000.0f, 512);
        effect.setParameter (0, 1.0f);   // on
        return effect.processDoubleInBlocks ({ left, right }, 512);
    }
}

TEST_P (DynamicsChannels, EachChannelIsDetectedOnItsOwn)
{
    const int frames = 48000;
    const auto loud = sine (200.0, 48000.0, frames, 0.99);
    const auto quiet = sine (300.0, 48000.0, frames, 0.02);
    const std::vector<double> silence ((size_t) frames, 0.0);

    const auto withLoudLeft = runOn (GetParam(), loud, quiet);
    const auto withSilentLeft = runOn (GetParam(), silence, quiet);
    EXPECT_EQ (withLoudLeft[1], withSilentLeft[1]);

    // The loud channel is turned down relative to the quiet one: the same
    // effect on the quiet tone alone gives the gain a quiet channel gets.
    const auto quietAlone = runOn (GetParam(), quiet, quiet);
    const size_t settled = (size_t) frames / 2;
    const double loudGain = rms (withLoudLeft[0], settled) / rms (loud, settled);
    const double quietGain = rms (quietAlone[0], settled) / rms (quiet, settled);
    EXPECT_LT (loudGain, quietGain * 0.9) << "loud " << loudGain << ", quiet " << quietGain;
}

INSTANTIATE_TEST_SUITE_P (OurEffects, DynamicsChannels, ::testing::Values ("EFX2", "EFX5"),
                          [] (const auto& info) { return std::string (info.param); });
