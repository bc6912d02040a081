/*
 * Checks the two-band isolator by feeding sines, noise or hand-built sequences through the
 * fixture's instances. Each result is compared with the input, with a fresh reference instance, or
 * with the band gains the fixture computes for a crossover; output 0 is the high band and output 1
 * the low band. Parameter 1 is Freq throughout. Tests that need a clean start build an instance
 * with makeInstance and prepare it at 44100 Hz with 512-sample blocks. Further checks cover
 * aliased buffers, rejected or repeated sample rates, allocation, the caller's MXCSR word and a
 * concurrent parameter writer.
 */
#include "IsolatorFixture.h"
#include "host/AllocationCounter.h"

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

using namespace plugin_test;

// Each Freq value gets its own fresh instance, so no earlier setting or ramp carries over. Far
// from the crossover each band passes twice the input, so √2 at the crossover is 2 × 1/√2: each
// band sits about 3 dB down there.
TEST_F (IsolatorTest, EachBandIsAtRootTwoAtTheCrossover)
{
    for (float value : { 0.03f, 0.194094f, 0.373f })
    {
        isolator = makeInstance();
        isolator->prepare (44100.0f, 512);
        isolator->setParameter (1, value);

        const auto [high, low] = bandGains (crossover (value, 44100.0), 44100.0);
        EXPECT_NEAR (high, std::sqrt (2.0), 0.01) << value;
        EXPECT_NEAR (low, std::sqrt (2.0), 0.01) << value;
    }
}

TEST_F (IsolatorTest, BandsAddUpToTwiceTheInputAboveOneKilohertz)
{
    for (double frequency : { 1000.0, 2500.0, 7000.0, 15000.0 })
    {
        const int frames = 44100;
        const auto input = sine (frequency, 44100.0, frames, 0.5);
        const auto out = isolator->processDoubleInBlocks ({ input }, 512);

        double worst = 0.0;

        // Only samples from 22050 on are checked, the second half second at 44100 Hz, so start-up
        // transients do not count.
        for (size_t i = (size_t) frames / 2; i < (size_t) frames; ++i)
            worst = std::max (worst, std::abs (out[0][i] + out[1][i] - 2.0 * input[i]));

        // The bound 0.01 × 2.0 × 0.5 = 0.01 is 1% of the doubled sine's peak of 1.0.
        EXPECT_LT (worst, 0.01 * 2.0 * 0.5) << frequency;
    }
}

TEST_F (IsolatorTest, NyquistGoesHighAndLowFrequenciesGoLow)
{
    std::vector<double> alternating (4096);

    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 == 0 ? 0.5 : -0.5;

    const auto nyquist = isolator->processDoubleInBlocks ({ alternating }, 512);
    // Alternating ±0.5 is a tone at half the sample rate with an RMS of 0.5. An RMS near 1.0 on
    // output 0 therefore means the tone leaves the high band doubled, while output 1 carries
    // almost nothing.
    EXPECT_NEAR (rms (nyquist[0], 2048), 1.0, 1.0e-3);
    EXPECT_LT (rms (nyquist[1], 2048), 1.0e-3);

    // The low end is checked through the computed gains rather than by processing: at 100 Hz the
    // low band should sit near the passband gain of 2 and the high band below 0.15.
    const auto [high, low] = bandGains (100.0, 44100.0);
    EXPECT_NEAR (low, 2.0, 0.02);
    EXPECT_LT (high, 0.15);
}

TEST_F (IsolatorTest, FreqZeroPassesTwiceTheInputOnTheUpperBand)
{
    isolator->setParameter (1, 0.0f);
    const auto noise = whiteNoise (2048, 7);
    // The check starts at sample 512, leaving out the first block while it still moves toward Freq
    // 0; ShortBlocks makes the same comparison from sample 0 once an empty block has made the
    // target current.
    const auto out = isolator->processDoubleInBlocks ({ noise }, 512);

    // Exactly twice in exact arithmetic; the held upper state costs a few ulps.
    for (size_t i = 512; i < noise.size(); ++i)
        ASSERT_NEAR (out[0][i], 2.0 * noise[i], 1.0e-12) << i;
}

TEST_F (IsolatorTest, NegativeFreqStaysStable)
{
    for (float value : { -0.5f, -10.0f, 5.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        isolator = makeInstance();
        isolator->prepare (44100.0f, 512);
        isolator->setParameter (1, value);
        // Each value runs 5 seconds of noise (220500 frames); every channel's largest magnitude
        // must be finite and below 1000.
        const auto out = isolator->processDoubleInBlocks ({ whiteNoise (44100 * 5, 11) }, 512);

        for (const auto& channel : out)
        {
            const double peak = std::abs (*std::max_element (channel.begin(), channel.end(),
                                                             [] (double a, double b) { return ! (std::abs (a) >= std::abs (b)); }));
            EXPECT_TRUE (std::isfinite (peak)) << value;
            EXPECT_LT (peak, 1.0e3) << value;
        }

        const float stored = isolator->getParameter (1);     // stored as given
        // NaN never equals itself, so a stored NaN is accepted by testing isnan on both sides.
        EXPECT_TRUE (stored == value || (std::isnan (stored) && std::isnan (value))) << value;
    }
}

TEST_F (IsolatorTest, ProcessesInPlace)
{
    const auto signal = whiteNoise (1024, 5);
    const auto expected = makeInstance();
    expected->prepare (44100.0f, 512);
    // Every later comparison is exact, so aliasing must not change a single bit against this
    // separate-buffer reference. This relies on the fixture's instance behaving like one freshly
    // prepared at 44100 Hz with 512-sample blocks.
    const auto reference = expected->processDoubleInBlocks ({ signal }, 512);

    // The host hands the same array as the input and the first output ...
    auto shared = signal;
    std::vector<double> second (signal.size());

    // The 1024 frames go through in two 512-frame blocks, the same split the reference used.
    for (size_t start = 0; start < signal.size(); start += 512)
        isolator->processDouble ({ shared.data() + start }, { shared.data() + start, second.data() + start }, 512);

    // ... or as the second output.
    auto other = makeInstance();
    other->prepare (44100.0f, 512);
    auto sharedLow = signal;
    std::vector<double> first (signal.size());

    for (size_t start = 0; start < signal.size(); start += 512)
        other->processDouble ({ sharedLow.data() + start }, { first.data() + start, sharedLow.data() + start }, 512);

    for (size_t i = 0; i < signal.size(); ++i)
    {
        ASSERT_EQ (shared[i], reference[0][i]) << i;
        ASSERT_EQ (second[i], reference[1][i]) << i;
        ASSERT_EQ (first[i], reference[0][i]) << i;
        ASSERT_EQ (sharedLow[i], reference[1][i]) << i;
    }
}

TEST_F (IsolatorTest, ShortBlocks)
{
    // After a rate change the coefficient starts at 0: a one-sample block
    // uses it, so the upper band is the input doubled and halved back.
    const auto one = isolator->processDoubleInBlocks ({ { 0.75 } }, 1);
    EXPECT_EQ (one[0][0], 0.75);

    // An empty block writes nothing yet takes the target as reached.
    auto fresh = makeInstance();
    fresh->prepare (44100.0f, 512);
    fresh->setParameter (1, 0.0f);
    // 42.0 is a sentinel: a zero-length call that wrote either output would change it.
    double untouched = 42.0, input = 1.0;
    double* inputs[] = { &input };
    double* outputs[] = { &untouched, &untouched };
    fresh->get()->processDoubleReplacing (fresh->get(), inputs, outputs, 0);
    EXPECT_EQ (untouched, 42.0);

    const auto noise = whiteNoise (512, 3);
    const auto out = fresh->processDoubleInBlocks ({ noise }, 512);

    // Unlike FreqZeroPassesTwiceTheInputOnTheUpperBand, this comparison starts at sample 0, which
    // holds because the empty block made Freq 0 current.
    for (size_t i = 0; i < noise.size(); ++i)
        ASSERT_NEAR (out[0][i], 2.0 * noise[i], 1.0e-12) << i;
}

TEST_F (IsolatorTest, BeforeARateIsSetDisplaysAndBlocksAreSafe)
{
    auto unprepared = makeInstance();
    EXPECT_EQ (unprepared->parameterDisplay (1), "1499.999");

    // Without a rate there are no bands: everything leaves on the high output.
    const auto noise = whiteNoise (512, 1);
    const auto out = unprepared->processDoubleInBlocks ({ noise }, 512);
    // The high output equals the input exactly and the low output is all zeros.
    EXPECT_EQ (out[0], noise);
    EXPECT_EQ (out[1], std::vector<double> (512, 0.0));
}

TEST_F (IsolatorTest, UnusableRatesAreIgnored)
{
    // The first 1024 frames build up filter state, so that a wrongful reset would show in the
    // later comparison.
    isolator->processDoubleInBlocks ({ sine (1000.0, 44100.0, 1024) }, 512);

    // Zero, negative, NaN, infinite and 1e9 rates must all be rejected; the unchanged display text
    // is one sign of that.
    for (float rate : { 0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(), 1.0e9f })
    {
        isolator->setSampleRate (rate);
        EXPECT_EQ (isolator->parameterDisplay (1), "1499.999") << rate;
    }

    // The states carried on: a fresh instance run over both halves matches.
    const auto after = isolator->processDoubleInBlocks ({ sine (1000.0, 44100.0, 1024) }, 512);
    auto reference = makeInstance();
    reference->prepare (44100.0f, 512);
    // The reference runs the same 1024-frame sine twice with no rate calls between, so matching
    // its second run exactly shows that no rejected rate touched the state.
    reference->processDoubleInBlocks ({ sine (1000.0, 44100.0, 1024) }, 512);
    const auto expected = reference->processDoubleInBlocks ({ sine (1000.0, 44100.0, 1024) }, 512);
    EXPECT_EQ (after[0], expected[0]);
    EXPECT_EQ (after[1], expected[1]);
}

TEST_F (IsolatorTest, SettingTheSameRateKeepsTheState)
{
    auto reference = makeInstance();
    reference->prepare (44100.0f, 512);

    const auto input = sine (440.0, 44100.0, 1024);
    isolator->processDoubleInBlocks ({ input }, 512);
    reference->processDoubleInBlocks ({ input }, 512);

    // Announcing the current rate again must act like no call: the next 1024 frames match the
    // uninterrupted reference exactly.
    isolator->setSampleRate (44100.0f);
    EXPECT_EQ (isolator->processDoubleInBlocks ({ input }, 512), reference->processDoubleInBlocks ({ input }, 512));

    // A new rate clears the bands and ramps the coefficient from 0 again.
    isolator->setSampleRate (48000.0f);
    const auto restarted = isolator->processDoubleInBlocks ({ { 0.75 } }, 1);
    // As in ShortBlocks, a one-sample block right after the change comes back unchanged.
    EXPECT_EQ (restarted[0][0], 0.75);
}

TEST_F (IsolatorTest, ProcessingAllocatesNothing)
{
    auto input = whiteNoise (512, 1);
    std::vector<double> out0 (512), out1 (512);
    double* inputs[] = { input.data() };
    double* outputs[] = { out0.data(), out1.data() };
    AEffect* effect = isolator->get();

    AllocationCounter allocations;

    // Eight blocks alternate 512 and 77 frames, and Freq is set to 0.0 through 0.7 before each.
    // The AEffect entry points are called directly rather than through the helpers.
    for (int i = 0; i < 8; ++i)
    {
        isolator->get()->setParameter (effect, 1, 0.1f * (float) i);
        effect->processDoubleReplacing (effect, inputs, outputs, i % 2 == 0 ? 512 : 77);
    }

    EXPECT_EQ (allocations.count(), 0u);
}

TEST_F (IsolatorTest, TheHostsFloatingPointModeIsRestoredAfterEachBlock)
{
    const unsigned int callers = _mm_getcsr();
    // Bit 15 (0x8000) is cleared, so the caller's word has flush-to-zero off; any mode the effect
    // sets for processing must be undone.
    const unsigned int withoutFlushToZero = callers & ~0x8000u;
    _mm_setcsr (withoutFlushToZero);

    isolator->processDoubleInBlocks ({ whiteNoise (1024, 9) }, 512);
    const unsigned int after = _mm_getcsr();
    _mm_setcsr (callers);

    const unsigned int controlBits = ~0x3fu;     // the low six bits are sticky exception flags
    // Only control bits are compared, since processing may set exception flags.
    EXPECT_EQ (after & controlBits, withoutFlushToZero & controlBits);
}

TEST_F (IsolatorTest, ParameterWritesMeetBlocksBetweenThem)
{
    // The host's message thread writes and shows Freq while its audio thread
    // processes; each block works with one value.
    std::atomic<bool> running { true };
    std::thread writer ([&] {
        // The writer cycles Freq through 0.00 to 0.99 and reads the value and its display back,
        // racing all three calls against processing.
        for (int i = 0; running; ++i)
        {
            isolator->setParameter (1, (float) (i % 100) / 100.0f);
            (void) isolator->getParameter (1);
            (void) isolator->parameterDisplay (1);
        }
    });

    auto in = whiteNoise (256, 7);
    std::vector<double> low (256);

    // in serves as both the input and the high output, so each block's input is the previous
    // block's high band. The 400 blocks of 256 frames keep the audio thread busy while the writer
    // runs.
    for (int i = 0; i < 400; ++i)
        isolator->processDouble ({ in.data() }, { in.data(), low.data() }, 256);

    running = false;
    // The writer is stopped and joined before low is inspected.
    writer.join();

    for (double v : low)
        ASSERT_TRUE (std::isfinite (v));
}
