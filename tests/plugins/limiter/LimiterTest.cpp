#include "dynamics-support/DynamicsTestKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace dynamics_test;

namespace
{
    // What the host writes for every mastering and stereo preset.
    constexpr float presetThresh = 0.015f, presetRatio = 0.9f, presetLevel = 0.63f;

    // Level and make-up at the preset, and the largest soft-clipped value.
    constexpr double presetLevelGain = 3.151277, presetMakeup = 1.000407;
    constexpr double presetKnee = 0.960503, presetDrive = 0.986316;
    constexpr double clipEnd = 0.46211715726000974;

    class LimiterTest : public DynamicsTest
    {
    protected:
        LimiterTest() : DynamicsTest ("EFX5") {}

        std::unique_ptr<PluginInstance>& limiter = instance;

        void applyPreset()
        {
            limiter->setParameter (0, 1.0f);
            limiter->setParameter (1, presetThresh);
            limiter->setParameter (2, presetRatio);
            limiter->setParameter (3, presetLevel);
        }
    };
}

TEST_F (LimiterTest, IdentifiesItself)
{
    EXPECT_EQ (limiter->effectName(), "Limiter");
    EXPECT_EQ (limiter->productString(), "A-FERN");
    EXPECT_EQ (limiter->vendorString(), "ARDVANE Corporation");
    EXPECT_EQ (limiter->get()->uniqueID, 0x4C4D5452);
    EXPECT_EQ (limiter->get()->numInputs, 2);
    EXPECT_EQ (limiter->get()->numOutputs, 2);

    const float initValues[] = { 1.0f, 0.3f, 0.5f, 0.4f, 0.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (limiter->getParameter (i), initValues[i]) << i;
}

// Steady signals whose detected level is known exactly: the side chain passes
// DC at -10 dB and a +/-A alternation (Nyquist) at +10 dB, so the gain and
// the soft clip can be worked out by hand.
TEST_F (LimiterTest, StaticCurveWithHostPreset)
{
    struct Case { const char* signal; double amplitude; double expected; };
    const double quietGain = presetLevelGain * presetMakeup;
    const Case cases[] = {
        { "dc", 0.5, 0.761975 },
        { "dc", 1.0, 1.439836 },       // beyond full scale, by design
        { "dc", -0.5, -0.761975 },
        // 0.2 * 3.16 is below the threshold: no gain reduction.
        { "nyquist", 0.2, quietGain * std::tanh (0.2 * presetDrive / 2.0) },
        // 0.5 * 3.16 is clamped to a level of 1: the gain is the knee gain k.
        { "nyquist", 0.5, quietGain * std::tanh (0.5 * presetKnee * presetDrive / 2.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.signal) + " " + std::to_string (c.amplitude));
        limiter = std::make_unique<PluginInstance> (library, host);
        limiter->prepare (44100.0f);
        applyPreset();

        const int frames = 44100;
        const auto signal = std::string (c.signal) == "dc" ? constant (c.amplitude, frames) : alternating (c.amplitude, frames);
        const auto out = run (signal);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (std::fabs (out[(size_t) ch].back()), std::fabs (c.expected), 2e-6);
        EXPECT_NEAR (out[0].back(), std::string (c.signal) == "dc" ? c.expected : (c.expected * (frames % 2 == 0 ? -1 : 1)), 2e-6);
    }
}

TEST_F (LimiterTest, LoudNoiseWithInfAndNaNStaysWithinTheCeiling)
{
    limiter->prepare (44100.0f);
    applyPreset();

    auto left = whiteNoise (44100, 7, 10.0);
    auto right = whiteNoise (44100, 8, 10.0);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    left[1000] = inf;  right[1000] = nan;
    left[1001] = nan;  right[1001] = -inf;
    left[20000] = -inf; right[20000] = inf;

    const auto out = limiter->processDoubleInBlocks ({ left, right }, 512);
    const double ceiling = presetLevelGain * presetMakeup * clipEnd;
    double peak = 0.0;

    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < out[(size_t) ch].size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out[(size_t) ch][i])) << ch << " " << i;
            ASSERT_LE (std::fabs (out[(size_t) ch][i]), ceiling + 1e-6) << ch << " " << i;
            peak = std::max (peak, std::fabs (out[(size_t) ch][i]));
        }

    // The ceiling lies above full scale (+3.3 dBFS) by design, and loud input reaches it.
    EXPECT_NEAR (peak, 1.4569, 1e-4);

    // The detector is not poisoned by the bad samples: the limiter goes on working.
    EXPECT_GT (rms (out[0], 30000), 0.5);
    EXPECT_GT (rms (out[1], 30000), 0.5);
}

TEST_F (LimiterTest, OffPassesTheInputBitForBit)
{
    limiter->prepare (44100.0f);
    applyPreset();
    expectOffPassesTheInputBitForBit (*limiter, 1, 2);
}

TEST_F (LimiterTest, SwitchingOffFadesOutThenInOver705SamplesEach)
{
    limiter->prepare (44100.0f);
    applyPreset();
    run (constant (0.5, 44100));

    limiter->setParameter (0, 0.0f);
    const auto out = run (constant (0.5, 2048), 2048)[0];

    const double processed = 0.761975;
    EXPECT_NEAR (out[0], processed, 2e-6);
    EXPECT_NEAR (out[352], processed * (705 - 352) / 705.0, 2e-6);
    EXPECT_NEAR (out[704], processed / 705.0, 2e-6);
    EXPECT_EQ (out[705], 0.0);
    EXPECT_DOUBLE_EQ (out[1000], 0.5 * 295 / 705.0);
    EXPECT_DOUBLE_EQ (out[1409], 0.5 * 704 / 705.0);
    EXPECT_EQ (out[1410], 0.5);
    EXPECT_EQ (out[2047], 0.5);
}

TEST_F (LimiterTest, ParameterTexts)
{
    limiter->prepare (44100.0f);

    expectDisplays (*limiter, {
        { 0, 1.0f, "on" },
        { 0, 0.9999f, "off" },
        { 1, 0.3f, "3.000000" },
        { 2, 1.0f, "Inf" },
        { 2, 0.5f, "4.000000" },        // R = 0.25
        { 2, presetRatio, "99.99995" }, // R = 0.01 in float precision, shown truncated
        { 3, 0.4f, "4.000000" },
    });

    expectNamesAndLabels (*limiter, { "On/Off", "Thresh", "Ratio", "Level", "Release" }, { "", "", " : 1", "", "ms" });
    EXPECT_EQ (limiter->parameterName (5), PluginInstance::untouched());
    EXPECT_EQ (limiter->parameterDisplay (5), PluginInstance::untouched());
}

// The release display shows the length the last block used, plus 1 ms.
TEST_F (LimiterTest, ReleaseTextFollowsTheProcessedLength)
{
    struct Case { float rate; float value; const char* display; };
    const Case cases[] = {
        { 44100.0f, 0.0f, "1.000000" },
        { 48000.0f, 1.0f, "1000.000" },
        { 44100.0f, 0.5f, "500.4999" },   // 500.5 ms in float precision, truncated
    };

    for (const auto& c : cases)
    {
        limiter = std::make_unique<PluginInstance> (library, host);
        limiter->prepare (c.rate);
        limiter->setParameter (4, c.value);
        run (constant (0.0, 64));
        EXPECT_EQ (limiter->parameterDisplay (4), c.display) << c.rate << " " << c.value;
    }
}

TEST_F (LimiterTest, ParameterProperties)
{
    auto onOff = limiter->parameterProperties (0);
    ASSERT_TRUE (onOff.has_value());
    EXPECT_EQ (onOff->flags, kVstParameterIsSwitch);

    for (int i = 1; i < 5; ++i)
    {
        auto p = limiter->parameterProperties (i);
        ASSERT_TRUE (p.has_value()) << i;
        EXPECT_EQ (p->flags, kVstParameterUsesFloatStep);
        EXPECT_FLOAT_EQ (p->stepFloat, 0.01f);
    }
    EXPECT_STREQ (limiter->parameterProperties (4)->label, "ms");
    EXPECT_FALSE (limiter->parameterProperties (5).has_value());
}

TEST_F (LimiterTest, AlternatingBlockSizesAllocateOnlyOnce)
{
    expectAlternatingBlockSizesAllocateOnlyOnce (*limiter, [this] { applyPreset(); });
}

// The soft-clip table is shared by every instance of the library; an instance
// that sets another rate must not disturb one that is processing (run under
// ThreadSanitizer in CI).
TEST_F (LimiterTest, RateChangeOfOneInstanceLeavesAnotherUndisturbed)
{
    limiter->prepare (44100.0f);
    applyPreset();
    const auto reference = run (constant (0.5, 8192))[0];

    PluginInstance second (library, host);
    PluginInstance third (library, host);
    ASSERT_TRUE (second.isValid());
    second.prepare (44100.0f);
    second.setParameter (1, presetThresh);
    second.setParameter (2, presetRatio);
    second.setParameter (3, presetLevel);

    std::atomic<bool> done { false };
    std::thread changer ([&]
    {
        for (int i = 0; ! done.load(); ++i)
            third.setSampleRate (i % 2 == 0 ? 48000.0f : 96000.0f);
    });

    std::vector<double> out;
    for (int pass = 0; pass < 20; ++pass)
        out = second.processDoubleInBlocks ({ constant (0.5, 8192), constant (0.5, 8192) }, 512)[0];
    done = true;
    changer.join();

    second.setSampleRate (48000.0f);
    second.setSampleRate (44100.0f);
    EXPECT_EQ (second.processDoubleInBlocks ({ constant (0.5, 8192), constant (0.5, 8192) }, 512)[0], reference);
}
