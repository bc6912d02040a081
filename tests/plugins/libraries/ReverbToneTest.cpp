#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace plugin_test;

// Tone shapes what enters the reverbs' delay line: a one-pole low-pass whose
// pole opens as Tone rises, plus a second one-pole branch scaled by Tone^4
// that Room subtracts (thinner) and Hall adds (fuller). The network after it
// is linear, so the wet output's level at one frequency, Tone 1 against
// Tone 0, is the input stage's gain ratio at that frequency.
namespace
{
    constexpr double rate = 48000.0;
    constexpr double tonePoleMax = 0.968;   // the 48 kHz constants
    constexpr double toneCutPole = 0.974;
    constexpr double pi = 3.141592653589793;

    struct Case
    {
        const char* file;
        double secondBranchSign;   // Room -1, Hall +1
    };

    // sum = state + y with y = p * state + (1 - p) * x: (1 - p)(1 + z^-1) / (1 - p z^-1).
    std::complex<double> onePoleSum (double pole, double frequency)
    {
        const std::complex<double> zInverse = std::polar (1.0, -2.0 * pi * frequency / rate);
        return (1.0 - pole) * (1.0 + zInverse) / (1.0 - pole * zInverse);
    }

    double inputStageGain (double tone, double sign, double frequency)
    {
        const double tonePole = tonePoleMax * (1.0 - std::pow (tone, 1.4));
        const double toneCut = std::pow (tone, 4.0);
        return std::abs (onePoleSum (tonePole, frequency) + sign * toneCut * onePoleSum (toneCutPole, frequency));
    }

    double wetLevel (const char* file, float tone, double frequency)
    {
        PluginLibrary library (file);
        EXPECT_TRUE (library.isLoaded()) << library.getError();
        FakeHost host;
        PluginInstance reverb (library, host);
        reverb.prepare ((float) rate, 512);
        reverb.setParameter (0, 1.0f);    // on
        reverb.setParameter (3, tone);
        reverb.setParameter (4, 1.0f);    // Mix
        reverb.setParameter (8, 0.0f);    // no dry sound
        const int frames = (int) rate * 2;
        const auto tone0 = sine (frequency, rate, frames, 0.3);
        const auto out = reverb.processDoubleInBlocks ({ tone0, tone0 }, 512);
        return rms (out[0], (size_t) frames * 3 / 4);
    }

    class ReverbTone : public ::testing::TestWithParam<Case> {};
}

TEST_P (ReverbTone, RaisingToneOpensTheHighsAndTurnsTheLowsTheEffectsWay)
{
    for (const double frequency : { 100.0, 5000.0 })
    {
        SCOPED_TRACE (frequency);
        const double expected = inputStageGain (1.0, GetParam().secondBranchSign, frequency)
                                / inputStageGain (0.0, GetParam().secondBranchSign, frequency);
        const double measured = wetLevel (GetParam().file, 1.0f, frequency) / wetLevel (GetParam().file, 0.0f, frequency);
        EXPECT_NEAR (measured, expected, expected * 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P (EarlyLateReverbs, ReverbTone,
                          ::testing::Values (Case { "EFX8", -1.0 }, Case { "EFX3", 1.0 }),
                          [] (const auto& info) { return std::string (info.param.file); });
