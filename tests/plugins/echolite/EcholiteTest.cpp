#include "host/AllocationCounter.h"
#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace plugin_test;

namespace
{
    enum { onOffIndex, timeIndex, feedbackIndex, hiDampIndex, mixIndex, pingPongIndex,
           bpmSyncIndex, syncPatternIndex, muterIndex, holdIndex };

    constexpr int fadeLength = 705;     // 16 ms at 44.1 kHz

    // The "Time" value whose delay is `samples` at 44.1 kHz (10 ms .. 5 s, square law).
    float timeValueFor (int samples)
    {
        return (float) std::sqrt ((samples - 441 + 0.5) / (220500.0 - 441.0));
    }

    class EcholiteTest : public ::testing::Test
    {
    protected:
        FakeHost host;
        PluginLibrary library { "EFX1" };
        std::unique_ptr<PluginInstance> echo;

        void SetUp() override
        {
            ASSERT_TRUE (library.isLoaded()) << library.getError();
            echo = std::make_unique<PluginInstance> (library, host);
            ASSERT_TRUE (echo->isValid());
        }

        std::vector<std::vector<double>> run (const std::vector<double>& left, const std::vector<double>& right, int blockSize = 512)
        {
            return echo->processDoubleInBlocks ({ left, right }, blockSize);
        }

        // Silence long enough for the refill and the delay glide to settle,
        // then an impulse on both inputs; returns the echo parts (output
        // minus input) that follow the impulse.
        std::vector<std::vector<double>> impulseEchoes (int settleFrames, int lengthAfter)
        {
            run (constant (0.0, settleFrames), constant (0.0, settleFrames));
            auto in = constant (0.0, lengthAfter);
            in[0] = 1.0;
            auto out = run (in, in);
            for (auto& channel : out)
                for (size_t i = 0; i < channel.size(); ++i)
                    channel[i] -= in[i];
            return out;
        }
    };

    // Index of the largest magnitude in [from, to).
    int peakIn (const std::vector<double>& signal, int from, int to)
    {
        int best = from;
        for (int i = from; i < to; ++i)
            if (std::fabs (signal[(size_t) i]) > std::fabs (signal[(size_t) best]))
                best = i;
        return best;
    }
}

TEST_F (EcholiteTest, IdentifiesItselfAndStartsAtTheInitProgram)
{
    EXPECT_EQ (echo->effectName(), "Echolite");
    EXPECT_EQ (echo->productString(), "Echolite");
    EXPECT_EQ (echo->vendorString(), "ARDVANE Corp.");
    EXPECT_EQ (echo->get()->uniqueID, 0x45434C54);
    EXPECT_EQ (echo->get()->numInputs, 2);     // it reads two
    EXPECT_EQ (echo->get()->numOutputs, 2);

    const float initValues[] = { 1.0f, 0.2610304f, 0.5477226f, 0.8f, 0.7f, 0.0f, 0.0f, (float) (6.0 / 27.0), 0.0f, 0.0f };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (echo->getParameter (i), initValues[i]) << i;

    // Exactly 6/27: the default is the pattern "4".
    EXPECT_EQ (echo->parameterDisplay (syncPatternIndex), "4");
}

TEST_F (EcholiteTest, TimeTexts)
{
    struct Case { float rate; float value; const char* text; };
    const Case cases[] = {
        { 44100.0f, 0.0f, "10" },
        { 44100.0f, 1.0f, "5000" },
        { 44100.0f, 0.2610304f, "350" },
        { 44100.0f, 1.5f, "5000" },     // beyond 1: the line ends at five seconds
        { 48000.0f, 0.0f, "10" },
        { 48000.0f, 1.0f, "5000" },
        { 48000.0f, 0.2610304f, "350" },
        { 48000.0f, 0.5f, "1258" },     // 60360 samples: 1257.5 rounds up
    };

    for (const auto& c : cases)
    {
        echo = std::make_unique<PluginInstance> (library, host);
        echo->prepare (c.rate);
        echo->setParameter (timeIndex, c.value);
        EXPECT_EQ (echo->parameterDisplay (timeIndex), c.text) << c.rate << " " << c.value;
    }
    EXPECT_EQ (echo->parameterLabel (timeIndex), "ms");
}

TEST_F (EcholiteTest, OtherTexts)
{
    struct Case { int index; float value; const char* text; };
    const Case cases[] = {
        { onOffIndex, 0.9999f, "off" },
        { feedbackIndex, 0.5f, "5.000000" },
        { pingPongIndex, 1.0f, "on" },
        { syncPatternIndex, 0.0f, "16" },
        { syncPatternIndex, 1.0f / 27.0f + 1e-6f, "4-3" },
        { syncPatternIndex, 7.5f / 27.0f, "4." },
        { syncPatternIndex, 26.0f / 27.0f, "4*20" },
        { syncPatternIndex, 1.0f, "4*20" },
        { muterIndex, 1.0f, "on" },
        { holdIndex, 0.0f, "off" },
    };

    for (const auto& c : cases)
    {
        echo->setParameter (c.index, c.value);
        EXPECT_EQ (echo->parameterDisplay (c.index), c.text) << c.index << " " << c.value;
    }
    EXPECT_EQ (echo->parameterName (syncPatternIndex), "SyncPtn");
    EXPECT_EQ (echo->parameterName (10), PluginInstance::untouched());

    auto pattern = echo->parameterProperties (syncPatternIndex);
    ASSERT_TRUE (pattern.has_value());
    EXPECT_EQ (pattern->flags, kVstParameterUsesIntegerMinMax);
    EXPECT_EQ (pattern->maxInteger, 26);
    EXPECT_EQ (echo->parameterProperties (pingPongIndex)->flags, kVstParameterIsSwitch);
    EXPECT_FALSE (echo->parameterProperties (muterIndex).has_value());
}

TEST_F (EcholiteTest, MonoEchoesAtTheDelayAndFeedbackZeroGivesOne)
{
    const int d = 4410;
    for (const float feedback : { 0.0f, 0.5f })
    {
        echo = std::make_unique<PluginInstance> (library, host);
        echo->prepare (44100.0f);
        echo->setParameter (timeIndex, timeValueFor (d));
        echo->setParameter (feedbackIndex, feedback);
        const auto wet = impulseEchoes (44100, 4 * d);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& w = wet[(size_t) ch];
            EXPECT_NEAR (peakIn (w, 0, 3 * d / 2), d, 2) << ch;
            EXPECT_LT (rms (w, 0, (size_t) d - 10), 1e-12);
            const double second = rms (w, (size_t) (2 * d - 200), (size_t) (2 * d + 200));
            if (feedback == 0.0f)
                EXPECT_LT (second, 1e-9);
            else
                EXPECT_NEAR (peakIn (w, 3 * d / 2, 5 * d / 2), 2 * d, 4) << ch;
        }
    }
}

// Ping-pong: the right channel echoes at d/2, 3d/2, ... and the left at d, 2d.
TEST_F (EcholiteTest, PingPongPutsTheRightEchoesAtHalfTimes)
{
    const int d = 4410;
    echo->prepare (44100.0f);
    echo->setParameter (timeIndex, timeValueFor (d));
    echo->setParameter (pingPongIndex, 1.0f);
    const auto wet = impulseEchoes (44100, 3 * d);

    EXPECT_NEAR (peakIn (wet[1], 0, 3 * d / 4), d / 2, 2);
    EXPECT_NEAR (peakIn (wet[1], 5 * d / 4, 7 * d / 4), 3 * d / 2, 4);
    EXPECT_NEAR (peakIn (wet[0], 0, 3 * d / 2), d, 2);
    EXPECT_NEAR (peakIn (wet[0], 3 * d / 2, 5 * d / 2), 2 * d, 4);
    EXPECT_LT (rms (wet[0], 0, (size_t) d - 10), 1e-12);
}

// Switching on: the old (off) state fades out, then one delay length of input
// refills the line; only then do the echoes fade in.
TEST_F (EcholiteTest, SwitchOnStaysDryForTheFadePlusOneDelayLength)
{
    const int d = 2205;
    echo->prepare (44100.0f);
    echo->setParameter (timeIndex, timeValueFor (d));
    echo->setParameter (onOffIndex, 0.0f);
    const auto noise = whiteNoise (44100, 5, 0.5);
    run (noise, noise);

    echo->setParameter (onOffIndex, 1.0f);
    const int frames = fadeLength + d + 400;
    const auto in = whiteNoise (frames, 6, 0.5);
    const auto out = run (in, in)[0];

    const double step = 1.0 / fadeLength;
    for (int i = 0; i <= fadeLength + d; ++i)
    {
        const double g = i < fadeLength ? (fadeLength - i) * step : (i < 2 * fadeLength ? (i - fadeLength) * step : 1.0);
        ASSERT_EQ (out[(size_t) i], g * in[(size_t) i]) << i;
    }
    EXPECT_GT (rms (out, (size_t) fadeLength + d + 100) , 0.0);
    double wet = 0.0;
    for (int i = fadeLength + d + 1; i < frames; ++i)
        wet = std::fmax (wet, std::fabs (out[(size_t) i] - in[(size_t) i]));
    EXPECT_GT (wet, 1e-3);
}

// With BPM sync on, the delay is the pattern's note at the host's tempo;
// without a usable tempo, at 120 BPM.
TEST_F (EcholiteTest, BpmSyncFollowsTheHostTempo)
{
    struct Case { const char* what; bool timeInfo; double tempo; float pattern; int samples; };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "120, \"4\"", true, 120.0, (float) (6.0 / 27.0), 22050 },
        { "60, \"4\"", true, 60.0, (float) (6.0 / 27.0), 44100 },
        { "120, \"16\"", true, 120.0, 0.0f, 5512 },
        { "tempo 0", true, 0.0, (float) (6.0 / 27.0), 22050 },
        { "no time info", false, 120.0, (float) (6.0 / 27.0), 22050 },
        { "tempo +inf", true, inf, (float) (6.0 / 27.0), 22050 },
        { "tempo NaN", true, std::numeric_limits<double>::quiet_NaN(), 0.0f, 5512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.provideTimeInfo = c.timeInfo;
        host.setTempo (c.tempo);
        echo = std::make_unique<PluginInstance> (library, host);
        echo->prepare (44100.0f);
        echo->setParameter (feedbackIndex, 0.0f);
        run (constant (0.0, 512), constant (0.0, 512));

        echo->setParameter (bpmSyncIndex, 1.0f);
        echo->setParameter (syncPatternIndex, c.pattern);
        const auto wet = impulseEchoes (3 * 44100, c.samples + 2000);
        EXPECT_NEAR (peakIn (wet[0], 0, c.samples + 2000), c.samples, 2);
        if (c.timeInfo)
        {
            EXPECT_EQ (host.lastTimeFilter, 4);
        }
    }
}

TEST_F (EcholiteTest, MuterAndHoldLeaveTheOutputUnchanged)
{
    const auto left = whiteNoise (30000, 1, 0.5);
    const auto right = whiteNoise (30000, 2, 0.5);

    echo->prepare (44100.0f);
    echo->setParameter (timeIndex, 0.05f);
    const auto reference = run (left, right);

    PluginInstance other (library, host);
    other.prepare (44100.0f);
    other.setParameter (timeIndex, 0.05f);
    other.setParameter (muterIndex, 1.0f);
    other.setParameter (holdIndex, 1.0f);
    EXPECT_EQ (other.processDoubleInBlocks ({ left, right }, 512), reference);
}

// Values and blocks at the edges: a Time beyond 1 (read past the line
// otherwise), an endless tempo, and blocks of 0 and 1 samples.
TEST_F (EcholiteTest, EdgeValuesAndTinyBlocksStaySafe)
{
    host.setTempo (std::numeric_limits<double>::infinity());
    echo->prepare (44100.0f);
    echo->setParameter (timeIndex, 1.5f);
    echo->setParameter (feedbackIndex, 1.0f);

    // Six seconds: the refill of the longest line ends and the taps are read.
    const auto longNoise = whiteNoise (6 * 44100, 8, 0.9);
    auto out = run (longNoise, longNoise, 4096);
    for (const auto& channel : out)
        ASSERT_GT (rms (channel, 5 * 44100 + 1000), rms (longNoise, 5 * 44100 + 1000) * 1.01);

    const auto noise = whiteNoise (44100, 9, 0.9);
    out = run (noise, noise, 1);
    echo->setParameter (bpmSyncIndex, 1.0f);
    out = run (noise, noise, 333);
    echo->setParameter (timeIndex, 0.0f);

    std::vector<double> left (noise), right (noise);
    double* io[] = { left.data(), right.data() };
    for (int i = 0; i < 1000; ++i)
    {
        echo->get()->processDoubleReplacing (echo->get(), io, io, 0);
        echo->get()->processDoubleReplacing (echo->get(), io, io, 1);
    }
    out = run (noise, noise, 4096);

    for (const auto& channel : out)
        for (double sample : channel)
            ASSERT_TRUE (std::isfinite (sample));
}

// A delay shortened during the refill must still end it: the echoes appear.
TEST_F (EcholiteTest, ShorterDelayDuringTheRefillEndsIt)
{
    echo->prepare (44100.0f);
    echo->setParameter (timeIndex, 1.0f);      // five seconds to refill
    const auto noise = whiteNoise (3 * 44100, 4, 0.5);
    run (whiteNoise (2000, 3, 0.5), whiteNoise (2000, 3, 0.5));

    echo->setParameter (timeIndex, 0.0f);      // 10 ms: shorter than what was written
    const auto out = run (noise, noise)[0];

    double wet = 0.0;
    for (size_t i = 2 * 44100; i < out.size(); ++i)
        wet = std::fmax (wet, std::fabs (out[i] - noise[i]));
    EXPECT_GT (wet, 0.01);
    for (double sample : out)
        ASSERT_TRUE (std::isfinite (sample));
}

TEST_F (EcholiteTest, BlocksAllocateNothingFromTheFirstOn)
{
    {
        AllocationCounter preparing;
        echo->prepare (44100.0f);
        ASSERT_GT (preparing.count(), 0u) << "the plug-in's allocations are not counted";
    }
    echo->setParameter (bpmSyncIndex, 1.0f);

    std::vector<double> left (4096, 0.25), right (4096, -0.25);
    double* io[] = { left.data(), right.data() };
    const auto block = [&] (int n) { echo->get()->processDoubleReplacing (echo->get(), io, io, n); };

    // The test host's own first answer to a time request records it in a map.
    FakeHost::callback (echo->get(), audioMasterGetTime, 0, 4, nullptr, 0.0f);

    AllocationCounter allocations;
    for (int i = 0; i < 10; ++i)
    {
        block (512);
        block (4096);
        block (1);
        block (0);
    }
    EXPECT_EQ (allocations.count(), 0u);
}

TEST_F (EcholiteTest, ParameterWritesMeetBlocksBetweenThem)
{
    // The host's message thread writes and shows values while its audio
    // thread processes, with BPM sync asking the host for its tempo.
    echo->prepare (44100.0f);
    host.setTempo (120.0);
    std::atomic<bool> running { true };
    std::thread writer ([&] {
        for (int i = 0; running; ++i)
        {
            const VstInt32 index = i % 10;
            echo->setParameter (index, index == onOffIndex ? 1.0f : (float) (i % 100) / 100.0f);
            (void) echo->getParameter ((i + 3) % 10);
            (void) echo->parameterDisplay ((i + 5) % 10);
        }
    });

    auto left = whiteNoise (256, 5), right = whiteNoise (256, 6);

    for (int i = 0; i < 400; ++i)
        echo->processDouble ({ left.data(), right.data() }, { left.data(), right.data() }, 256);

    running = false;
    writer.join();

    for (double v : left)
        ASSERT_TRUE (std::isfinite (v));
}

TEST_F (EcholiteTest, ATempoChangeWhileSyncedMovesTheEchoToTheNewLength)
{
    host.setTempo (120.0);
    echo->prepare (44100.0f);
    echo->setParameter (feedbackIndex, 0.0f);
    echo->setParameter (bpmSyncIndex, 1.0f);
    echo->setParameter (syncPatternIndex, (float) (6.0 / 27.0));   // "4"
    auto wet = impulseEchoes (3 * 44100, 24000);
    EXPECT_NEAR (peakIn (wet[0], 0, 24000), 22050, 2);

    host.setTempo (60.0);
    wet = impulseEchoes (3 * 44100, 46000);
    EXPECT_NEAR (peakIn (wet[0], 0, 46000), 44100, 2);
}

TEST_F (EcholiteTest, ATimeChangeGlidesInsteadOfJumping)
{
    echo->prepare (44100.0f);
    echo->setParameter (feedbackIndex, 0.0f);
    echo->setParameter (timeIndex, timeValueFor (4410));
    run (constant (0.0, 3 * 44100), constant (0.0, 3 * 44100));

    // Right after the change the tap is on its way: the echo of an impulse
    // comes between the old and the new length, not at either.
    echo->setParameter (timeIndex, timeValueFor (8820));
    auto wet = impulseEchoes (0, 10000);
    const int gliding = peakIn (wet[0], 0, 10000);
    EXPECT_GT (gliding, 4410 + 500);
    EXPECT_LT (gliding, 8820 - 500);

    wet = impulseEchoes (3 * 44100, 10000);
    EXPECT_NEAR (peakIn (wet[0], 0, 10000), 8820, 2);
}

TEST_F (EcholiteTest, HighDampingTakesTheHighsOutOfTheFeedback)
{
    const int d = 4410;
    // Level of the second echo (once through the feedback) against the first.
    const auto secondToFirst = [&] (float hiDamp, double frequency) {
        echo = std::make_unique<PluginInstance> (library, host);
        echo->prepare (44100.0f);
        echo->setParameter (timeIndex, timeValueFor (d));
        echo->setParameter (feedbackIndex, 1.0f);
        echo->setParameter (hiDampIndex, hiDamp);
        run (constant (0.0, 3 * 44100), constant (0.0, 3 * 44100));

        auto burst = sine (frequency, 44100.0, 3 * d);
        for (size_t i = 441; i < burst.size(); ++i)
            burst[i] = 0.0;
        auto out = run (burst, burst);
        for (size_t i = 0; i < out[0].size(); ++i)
            out[0][i] -= burst[i];
        return rms (out[0], (size_t) (2 * d), (size_t) (2 * d + 600)) / rms (out[0], (size_t) d, (size_t) (d + 600));
    };

    const double highsDamped = secondToFirst (0.0f, 6000.0), highsKept = secondToFirst (1.0f, 6000.0);
    EXPECT_LT (highsDamped, 0.3 * highsKept) << highsDamped << " against " << highsKept;

    const double lowsDamped = secondToFirst (0.0f, 300.0), lowsKept = secondToFirst (1.0f, 300.0);
    EXPECT_NEAR (lowsDamped, lowsKept, 0.2 * lowsKept);
}

TEST_F (EcholiteTest, SwitchingToPingPongCrossfadesTheRightEchoOverFiveMilliseconds)
{
    // The mode changes only what the right output reads (the full tap or the
    // half tap); the line is the same. A switch mid-stream must blend the
    // mono right echo into the ping-pong one linearly over 220.5 samples.
    const auto makeEcho = [&] (float pingPong) {
        auto e = std::make_unique<PluginInstance> (library, host);
        e->prepare (44100.0f);
        e->setParameter (timeIndex, timeValueFor (2000));
        e->setParameter (pingPongIndex, pingPong);
        return e;
    };
    auto mono = makeEcho (0.0f), pingPong = makeEcho (1.0f), switching = makeEcho (0.0f);

    const auto left = whiteNoise (44100, 3, 0.3), right = whiteNoise (44100, 4, 0.3);
    for (auto* e : { mono.get(), pingPong.get(), switching.get() })
        e->processDoubleInBlocks ({ left, right }, 512);

    switching->setParameter (pingPongIndex, 1.0f);
    const auto next = whiteNoise (1024, 5, 0.3);
    const auto monoOut = mono->processDoubleInBlocks ({ next, next }, 512);
    const auto pingPongOut = pingPong->processDoubleInBlocks ({ next, next }, 512);
    const auto switchingOut = switching->processDoubleInBlocks ({ next, next }, 512);

    EXPECT_EQ (switchingOut[0], monoOut[0]);
    const double fadeLength = 44100.0 * 0.01 * 0.5;
    for (size_t i = 0; i < next.size(); ++i)
    {
        const double weight = std::min ((double) i / fadeLength, 1.0);
        const double expected = next[i] + (1.0 - weight) * (monoOut[1][i] - next[i]) + weight * (pingPongOut[1][i] - next[i]);
        ASSERT_NEAR (switchingOut[1][i], expected, 1e-12) << i;
    }
}

// "Mix" moves in a straight line across the block it changes in: beside an
// unchanged twin, the echo keeps its old level at the block's first sample,
// has half of it in the middle and none at the last sample.
TEST_F (EcholiteTest, AMixChangeRampsAcrossItsBlock)
{
    const int block = 513;
    auto twin = std::make_unique<PluginInstance> (library, host);
    for (auto* instance : { echo.get(), twin.get() })
    {
        instance->prepare (44100.0f);
        instance->setParameter (timeIndex, 0.0f);     // 10 ms: 441 samples
        instance->setParameter (feedbackIndex, 0.9f);
        instance->setParameter (mixIndex, 0.8f);
        const auto noise = whiteNoise (44100, 3, 0.5);
        instance->processDoubleInBlocks ({ noise, noise }, block);
    }

    echo->setParameter (mixIndex, 0.0f);
    const auto noise = whiteNoise (block, 4, 0.5);
    const auto changed = echo->processDoubleInBlocks ({ noise, noise }, block);
    const auto kept = twin->processDoubleInBlocks ({ noise, noise }, block);

    // The echo part of each output, relative to the unchanged twin's.
    const auto share = [&] (int i) { return (changed[0][(size_t) i] - noise[(size_t) i]) / (kept[0][(size_t) i] - noise[(size_t) i]); };
    EXPECT_NEAR (share (0), 1.0, 1e-9);
    EXPECT_NEAR (share (block / 2), 0.5, 1e-9);
    EXPECT_NEAR (share (block - 1), 0.0, 1e-9);
}
