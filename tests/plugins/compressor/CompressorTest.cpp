#include "dynamics-support/DynamicsTestKit.h"

#include <cmath>

using namespace dynamics_test;

namespace
{
    // The host's mastering presets: Thresh 1.0 (-30 dB), Attack 0, Release 0.5,
    // Ratio 0.325 ("Maximize", 3.006875 : 1) or 0.65 ("Ultra Maximize", 9.027499 : 1).
    constexpr float maximizeRatio = 0.325f, ultraRatio = 0.65f;

    class CompressorTest : public DynamicsTest
    {
    protected:
        CompressorTest() : DynamicsTest ("EFX2") {}

        std::unique_ptr<PluginInstance>& comp = instance;

        void applyPreset (float ratio)
        {
            const float values[] = { 1.0f, 1.0f, ratio, 0.0f, 0.5f };
            for (int i = 0; i < 5; ++i)
                comp->setParameter (i, values[i]);
        }
    };

    // Above the threshold the output is x * k * e^p * (1 / k) = x * e^p, with e
    // the detected level: DC at -10 dB, the +/-A alternation at +10 dB.
    double compressed (double amplitude, double level, double ratio)
    {
        const double t = 0.0316227766;
        const double k = (1.0 - t) / ratio + t;
        const double p = std::log (1.0 / k) / std::log (t);
        return amplitude * std::pow (level, p);
    }
}

TEST_F (CompressorTest, IdentifiesItself)
{
    EXPECT_EQ (comp->effectName(), "Comp");
    EXPECT_EQ (comp->productString(), "A-FERN");
    EXPECT_EQ (comp->vendorString(), "ARDVANE Corporation");
    EXPECT_EQ (comp->get()->uniqueID, 0x434F4D50);

    const float initValues[] = { 1.0f, 0.5f, 0.210263f, 0.1f, 0.1f };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (comp->getParameter (i), initValues[i]) << i;
}

TEST_F (CompressorTest, StaticCurveWithHostPresets)
{
    const double dcLevel = std::pow (10.0, -0.5);
    const double maximize = 3.006875, ultra = 9.027499;

    struct Case { const char* signal; double amplitude; float ratioValue; double expected; };
    const Case cases[] = {
        { "dc", 0.5, maximizeRatio, 0.871009 },
        { "dc", 0.5, maximizeRatio, compressed (0.5, 0.5 * dcLevel, maximize) },
        { "dc", 0.5, ultraRatio, compressed (0.5, 0.5 * dcLevel, ultra) },
        { "dc", 1.0, ultraRatio, compressed (1.0, dcLevel, ultra) },
        // Below the threshold only the make-up gain applies.
        { "dc", 0.05, maximizeRatio, 0.05 * 2.827437 },
        { "dc", 0.05, ultraRatio, 0.05 * 7.199814 },
        { "nyquist", 0.005, maximizeRatio, 0.005 * 2.827437 },
        { "nyquist", 0.008, ultraRatio, 0.008 * 7.199814 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.signal) + " " + std::to_string (c.amplitude) + " " + std::to_string (c.ratioValue));
        comp = std::make_unique<PluginInstance> (library, host);
        comp->prepare (44100.0f);
        applyPreset (c.ratioValue);

        const bool dc = std::string (c.signal) == "dc";
        // Three seconds: the onset of a signal overshoots the threshold, and the
        // release and the idle decay after it must be over before the reading.
        const auto out = run (dc ? constant (c.amplitude, 3 * 44100) : alternating (c.amplitude, 3 * 44100 + 1));

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (out[(size_t) ch].back(), c.expected, 1e-5 * std::fabs (c.expected));
    }
}

// Thresh 0 puts the threshold at full scale: k = 1, make-up 1, no compression.
TEST_F (CompressorTest, ThresholdAtFullScaleLeavesTheSignal)
{
    comp->prepare (44100.0f);
    applyPreset (maximizeRatio);
    comp->setParameter (1, 0.0f);

    const auto signal = sine (440.0, 44100.0, 44100, 0.9);
    const auto out = run (signal);
    for (size_t i = 1024; i < signal.size(); i += 97)
        EXPECT_NEAR (out[0][i], signal[i], 1e-12) << i;
}

TEST_F (CompressorTest, OffPassesTheInputBitForBit)
{
    comp->prepare (44100.0f);
    applyPreset (ultraRatio);
    expectOffPassesTheInputBitForBit (*comp, 3, 4);
}

TEST_F (CompressorTest, SwitchingOnFadesOutThenInOver705SamplesEach)
{
    comp->prepare (44100.0f);
    applyPreset (maximizeRatio);
    comp->setParameter (0, 0.0f);
    run (constant (0.5, 44100));

    comp->setParameter (0, 1.0f);
    const auto out = run (constant (0.5, 2048), 2048)[0];

    EXPECT_EQ (out[0], 0.5);
    EXPECT_DOUBLE_EQ (out[704], 0.5 / 705.0);
    EXPECT_EQ (out[705], 0.0);
    EXPECT_NEAR (out[1000], 0.871009 * 295 / 705.0, 1e-5);
    EXPECT_NEAR (out[1410], 0.871009, 1e-5);
}

TEST_F (CompressorTest, ParameterTexts)
{
    comp->prepare (44100.0f);

    expectDisplays (*comp, {
        { 0, 1.0f, "on" },
        { 0, 0.0f, "off" },
        { 1, 0.5f, "5.000000" },
        { 2, 0.5f, "5.750000" },            // the ratio itself, not its inverse
        { 2, maximizeRatio, "3.006874" },   // 3.006875 in float precision, truncated
        { 3, 0.0f, "0.099999" },            // 4.41 samples
        { 3, 0.1f, "9.990000" },
        { 4, 0.0f, "0.000000" },            // 0.1 ms, but a value of exactly 0 reads as 0
        { 4, 0.5f, "499.5499" },            // 22030.15 samples, truncated
        { 4, 0.1f, "99.99000" },
    });

    expectNamesAndLabels (*comp, { "On/Off", "Thresh", "Ratio", "Attack", "Release" }, { "", "", " : 1", "ms", "ms" });

    auto ratio = comp->parameterProperties (2);
    ASSERT_TRUE (ratio.has_value());
    EXPECT_EQ (ratio->flags, kVstParameterUsesFloatStep);
    EXPECT_FLOAT_EQ (ratio->stepFloat, 1.0f);
    EXPECT_EQ (comp->parameterProperties (0)->flags, kVstParameterIsSwitch);
    EXPECT_FALSE (comp->parameterProperties (5).has_value());
}

// The first block after construction computes every derived quantity before
// it uses any; a neutral compressor (ratio 1) then leaves the signal alone.
TEST_F (CompressorTest, FirstBlockIsWellDefined)
{
    comp->prepare (44100.0f);
    comp->setParameter (2, 0.0f);   // ratio 1 : 1
    const auto out = run (constant (0.3, 4096))[0];

    EXPECT_EQ (out[0], 0.0);        // the make-up gain fades in over the first block
    for (double sample : out)
        ASSERT_TRUE (std::isfinite (sample) && sample >= 0.0 && sample <= 0.3 + 1e-12) << sample;
    EXPECT_NEAR (out.back(), 0.3, 1e-9);
}

TEST_F (CompressorTest, AlternatingBlockSizesAllocateOnlyOnce)
{
    expectAlternatingBlockSizesAllocateOnlyOnce (*comp, [this] { applyPreset (maximizeRatio); });
}
