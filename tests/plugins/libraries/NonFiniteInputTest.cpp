/*
 * The fixture loads one library per case and builds instances prepared at 48000 Hz with 512-frame
 * blocks and the case's parameters applied. sound mixes noise with a per-channel sine, poison
 * plants NaN and ±infinity on a fixed grid, and silenced turns those samples into zeros.
 * NonFiniteInput runs every effect through a suspend and resume. NonFiniteInputSilenced runs only
 * the effects listed with signal state and compares a poisoned block directly with its silenced
 * copy.
 */
#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace plugin_test;

// A NaN or an infinity from a host must not live on in an effect. Each effect
// runs two instances side by side on the same sound: one meets a block with
// non-finite samples, the other a block with those samples silenced (or, for
// the host's reset, an entirely different history). What follows must match
// bit for bit.
namespace
{
    using Channels = std::vector<std::vector<double>>;

    constexpr float rate = 48000.0f;
    constexpr int blockSize = 512;

    struct Case
    {
        const char* file;
        // Index and value pairs, applied in order after prepare.
        std::vector<std::pair<VstInt32, float>> parameters;   // e.g. switched on
    };

    const std::pair<VstInt32, float> switchedOn { 0, 1.0f };

    const Case echolite { "EFX1", { switchedOn } }, compressor { "EFX2", { switchedOn } },
               hall { "EFX3", { switchedOn } }, isolator { "EFX4", {} },
               limiter { "EFX5", { switchedOn } }, mixer { "EFX6", { { 3, 0.0f } } },
               plate { "EFX7", { switchedOn } }, room { "EFX8", { switchedOn } };

    const Case allEffects[] = { echolite, compressor, hall, isolator, limiter, mixer, plate, room };
    // The ones with filters or delay lines on the way in.
    const Case effectsWithSignalState[] = { echolite, hall, isolator, plate, room };

    class NonFiniteInput : public ::testing::TestWithParam<Case>
    {
    protected:
        void SetUp() override
        {
            library = std::make_unique<PluginLibrary> (GetParam().file);
            ASSERT_TRUE (library->isLoaded()) << library->getError();
        }

        std::unique_ptr<PluginInstance> makeInstance()
        {
            auto instance = std::make_unique<PluginInstance> (*library, host);
            instance->prepare (rate, blockSize);
            for (const auto& [index, value] : GetParam().parameters)
                instance->setParameter (index, value);
            return instance;
        }

        Channels sound (int frames, unsigned seed) const
        {
            Channels input;
            for (int c = 0; c < 2; ++c)
            {
                // Channel c gets noise at 0.4 from seed + c plus a sine at 330 × (c + 1) Hz and
                // 0.8, so 330 Hz on the left and 660 Hz on the right.
                auto signal = whiteNoise (frames, seed + (unsigned) c, 0.4);
                const auto tone = sine (330.0 * (c + 1), rate, frames, 0.8);
                for (size_t i = 0; i < signal.size(); ++i)
                    signal[i] += tone[i];
                input.push_back (std::move (signal));
            }
            return input;
        }

        Channels run (PluginInstance& instance, const Channels& input)
        {
            Channels in = input;
            // Matches the effect's input count: with one input (EFX4) the second channel is
            // dropped, and with more inputs the extra ones would be zeros.
            in.resize ((size_t) instance.get()->numInputs, std::vector<double> (input[0].size()));
            return instance.processDoubleInBlocks (in, blockSize);
        }

        static void poison (Channels& block)
        {
            const double bad[] = { std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity() };
            // Channel c starts at index 7c and takes every 61st sample, cycling NaN, +inf and -inf
            // by (i / 61) % 3. Channel 0 gets NaN at 0, +inf at 61 and -inf at 122; channel 1 gets
            // NaN at 7, +inf at 68 and -inf at 129.
            for (size_t c = 0; c < block.size(); ++c)
                for (size_t i = c * 7; i < block[c].size(); i += 61)
                    block[c][i] = bad[(i / 61) % 3];
        }

        // Taken by value, so the caller's poisoned block stays as it is.
        static Channels silenced (Channels block)
        {
            for (auto& channel : block)
                for (double& x : channel)
                    if (! std::isfinite (x))
                        x = 0.0;
            return block;
        }

        static void expectFinite (const Channels& output)
        {
            for (const auto& channel : output)
                EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (double x) { return std::isfinite (x); }));
        }

        FakeHost host;
        std::unique_ptr<PluginLibrary> library;
    };
}

// The effects whose filters and lines would otherwise keep a bad sample.
class NonFiniteInputSilenced : public NonFiniteInput {};

TEST_P (NonFiniteInputSilenced, BadSamplesActAsSilenceAndLeaveNoTrace)
{
    auto poisoned = makeInstance();
    auto clean = makeInstance();

    // Half a second (24000 frames) before, one 512-frame bad block, then 1.5 seconds (72000
    // frames) after, each with its own seed.
    const Channels before = sound ((int) rate / 2, 3u);
    Channels bad = sound (blockSize, 5u);
    poison (bad);
    const Channels after = sound ((int) rate * 3 / 2, 7u);

    for (auto* instance : { poisoned.get(), clean.get() })
        run (*instance, before);

    const Channels poisonedBlock = run (*poisoned, bad);
    const Channels cleanBlock = run (*clean, silenced (bad));
    // Exact equality: the poisoned block must come out bit for bit as its silenced copy does.
    EXPECT_EQ (poisonedBlock, cleanBlock);

    const Channels poisonedAfter = run (*poisoned, after);
    const Channels cleanAfter = run (*clean, after);
    expectFinite (poisonedAfter);
    // The aftermath must match too, so no bad sample stays in a filter or delay line.
    EXPECT_EQ (poisonedAfter, cleanAfter);
}

TEST_P (NonFiniteInput, HostResetForgetsEverythingBeforeIt)
{
    auto poisoned = makeInstance();
    auto other = makeInstance();

    Channels bad = sound (blockSize, 5u);
    poison (bad);
    run (*poisoned, sound ((int) rate / 2, 3u));
    run (*poisoned, bad);
    // A different history of the same length, ending in silence.
    run (*other, sound ((int) rate / 2, 13u));
    run (*other, Channels (2, std::vector<double> ((size_t) blockSize)));

    for (auto* instance : { poisoned.get(), other.get() })
    {
        // Both instances are suspended and resumed. From here on their outputs must agree exactly,
        // so nothing from either history may survive the reset.
        instance->suspend();
        instance->resume();
    }

    // One second (48000 frames) of fresh sound follows the reset.
    const Channels after = sound ((int) rate, 7u);
    const Channels poisonedAfter = run (*poisoned, after);
    expectFinite (poisonedAfter);
    EXPECT_EQ (poisonedAfter, run (*other, after));
}

INSTANTIATE_TEST_SUITE_P (OurEffects, NonFiniteInput, ::testing::ValuesIn (allEffects),
                          [] (const auto& info) { return std::string (info.param.file); });
// The second suite takes only the effects listed in effectsWithSignalState.
INSTANTIATE_TEST_SUITE_P (OurEffects, NonFiniteInputSilenced, ::testing::ValuesIn (effectsWithSignalState),
                          [] (const auto& info) { return std::string (info.param.file); });
