// The effect host with the eight real plug-ins of the staged install folder.
#include "EffectHostTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace effect_host_testing;
using Slot = EffectHostInspector::Slot;

namespace
{
    // Used both as the prepared block size and as the size of every processed block, so no block
    // is longer than prepared.
    constexpr int chainBlockSize = 512;

    /** The real plug-ins the build has not staged yet, by name. */
    juce::String missingPlugins()
    {
        juce::StringArray missing;
        // Checks EFX1.so through EFX8.so in the built plug-in folder. The result is empty only
        // when all eight exist.
        for (int n = 1; n <= 8; ++n)
            if (! juce::File (CORVELA_PLUGIN_DIR).getChildFile ("EFX" + juce::String (n) + ".so").existsAsFile())
                missing.add ("EFX" + juce::String (n));
        return missing.joinIntoString (", ");
    }

    // GTEST_SKIP returns from the enclosing function, so this must be expanded in the test body
    // itself. The if-initializer keeps the missing list local to the check.
    #define SKIP_WITHOUT_REAL_PLUGINS() \
        if (const auto missing = missingPlugins(); missing.isNotEmpty()) \
            GTEST_SKIP() << "not built yet: " << missing

    /** Runs a signal through the chain block by block; returns input and output. */
    struct Run
    {
        // Kept index-aligned: each processed block appends chainBlockSize samples to all four
        // vectors.
        std::vector<float> inLeft, inRight, outLeft, outRight;
    };

    // The signal takes the absolute sample index and returns a left and right pair.
    template <typename Signal>
    Run process (EffectHost& host, int numBlocks, Signal&& signal)
    {
        Run run;
        juce::AudioBuffer<float> buffer (2, chainBlockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < chainBlockSize; ++i)
            {
                // The index continues across blocks, so the signal has no seams. For example,
                // sample 10 of block 2 is index 2 * 512 + 10 = 1034.
                const auto [l, r] = signal (b * chainBlockSize + i);
                buffer.setSample (0, i, l);
                buffer.setSample (1, i, r);
                run.inLeft.push_back (l);
                run.inRight.push_back (r);
            }
            // Processes the buffer in place. The output is copied out before the next block
            // overwrites the buffer.
            host.processBlock (buffer, midi);
            run.outLeft.insert (run.outLeft.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + chainBlockSize);
            run.outRight.insert (run.outRight.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + chainBlockSize);
        }
        return run;
    }

    std::pair<float, float> testSignal (int n)
    {
        // Tone bursts over quiet noise, different on each side.
        const double t = n / rate;
        // A burst is on for the first 0.06 s of every 0.25 s. For example, t = 0.30 gives fmod
        // 0.05 (tone on), while t = 0.32 gives 0.07 (silence).
        const bool burst = std::fmod (t, 0.25) < 0.06;
        // Takes 16 bits of an unsigned integer hash of n, which wraps on overflow, and maps them
        // into [-0.5, 0.5).
        const float noise = (float) (((n * 1103515245u + 12345u) >> 8) & 0xffff) / 65536.0f - 0.5f;
        const float tone = burst ? (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t)) : 0.0f;
        // The right side gets a scaled tone and opposite noise, so the two channels never carry
        // the same samples.
        return { tone + 0.02f * noise, 0.7f * tone - 0.02f * noise };
    }
}

TEST (EffectHostRealPluginsTest, RightAfterLoadingABlockPassesUnchanged)
{
    SKIP_WITHOUT_REAL_PLUGINS();
    testing_support::StagedInstall install;
    EffectHost host;
    host.prepareToPlay (rate, chainBlockSize);
    ASSERT_TRUE (host.loaded);
    // After loading every stage is off, so nothing should change the sound.
    EXPECT_FALSE (host.anyActive());

    const auto run = process (host, 20, testSignal);
    // Vector equality compares every sample exactly, not within a tolerance.
    EXPECT_EQ (run.outLeft, run.inLeft);
    EXPECT_EQ (run.outRight, run.inRight);
}

TEST (EffectHostRealPluginsTest, BandNetworkAtUnityGivesBackItsInput)
{
    SKIP_WITHOUT_REAL_PLUGINS();
    testing_support::StagedInstall install;
    EffectHost host;
    host.prepareToPlay (rate, chainBlockSize);
    ASSERT_TRUE (host.loaded);

    // Maximize's splitters and mixers, with the compressors transparent (Thresh 0
    // puts the threshold at full scale, Ratio 0 is 1:1), both mixers at unity and
    // the limiter off: the bands must add back up to the input.
    host.selectPreset (EffectPresetId::maximize);
    for (auto slot : { Slot::lowCompressor, Slot::midCompressor, Slot::highCompressor })
    {
        EffectHostInspector::setParameter (host, slot, 1, 0.0f);
        EffectHostInspector::setParameter (host, slot, 2, 0.0f);
    }
    for (auto slot : { Slot::outputMixerL, Slot::outputMixerR })
        EffectHostInspector::setParameter (host, slot, 2, 0.5f);
    EffectHostInspector::setParameter (host, Slot::outputLimiter, 0, 0.0f);

    // Test tones spread across the bands of the network.
    for (double hertz : { 250.0, 1000.0, 3000.0, 9000.0 })
    {
        SCOPED_TRACE (testing::Message() << hertz << " Hz");
        const auto tone = [hertz] (int n)
        {
            const float s = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hertz * n / rate));
            // The right channel is the negated left, so both halves of the network carry signal.
            return std::pair<float, float> { s, -s };
        };
        const auto run = process (host, 60, tone);   // the first 40 blocks settle the fades

        double inputPower = 0.0, outputPower = 0.0;
        float worst = 0.0f;
        // Measurement starts at sample 40 * 512 = 20480, past the settling blocks.
        for (size_t i = 40 * chainBlockSize; i < run.inLeft.size(); ++i)
        {
            // Power is summed in double over both channels, so millions of small float terms do
            // not lose precision.
            inputPower += (double) run.inLeft[i] * run.inLeft[i] + (double) run.inRight[i] * run.inRight[i];
            outputPower += (double) run.outLeft[i] * run.outLeft[i] + (double) run.outRight[i] * run.outRight[i];
            worst = std::max ({ worst, std::abs (run.outLeft[i] - run.inLeft[i]),
                                std::abs (run.outRight[i] - run.inRight[i]) });
        }

        // The level within 1%; the waveform too, but for the small phase shift
        // of the low band's 3 Hz high-pass near the low crossover.
        EXPECT_NEAR (std::sqrt (outputPower / inputPower), 1.0, 0.01);
        // The worst single-sample error must stay under 2% of the tone's amplitude of 0.5, that is
        // under 0.01.
        EXPECT_LT (worst, 0.02f * 0.5f);
    }
}

TEST (EffectHostRealPluginsTest, EveryPresetChangesTheSoundAudiblyAndFinitely)
{
    SKIP_WITHOUT_REAL_PLUGINS();
    testing_support::StagedInstall install;

    for (int id = 1; id <= 10; ++id)
    {
        SCOPED_TRACE (testing::Message() << "preset " << id);
        // A new host for each preset, so no earlier preset's stage state or tails carry over.
        EffectHost host;
        host.prepareToPlay (rate, chainBlockSize);
        ASSERT_TRUE (host.loaded);
        host.selectPreset ((EffectPresetId) id);
        // Selecting any of the ten presets must switch on at least one stage.
        EXPECT_TRUE (host.anyActive());

        const auto run = process (host, 200, testSignal);   // about 2 s

        double difference = 0.0, input = 0.0;
        float peak = 0.0f;
        bool finite = true;
        for (size_t i = 0; i < run.inLeft.size(); ++i)
        {
            for (auto [in, out] : { std::pair { run.inLeft[i], run.outLeft[i] }, std::pair { run.inRight[i], run.outRight[i] } })
            {
                finite = finite && std::isfinite (out);
                peak = std::max (peak, std::abs (out));
                // The energy of the change is measured against the input energy over the whole
                // run, including its start.
                difference += (double) (out - in) * (out - in);
                input += (double) in * in;
            }
        }

        EXPECT_TRUE (finite);
        // A peak limit of 4.0 bounds how much gain any preset may add to a signal that peaks near
        // 0.42.
        EXPECT_LT (peak, 4.0f);
        EXPECT_GT (std::sqrt (difference / input), 0.01) << "an effect must be heard (-40 dB at least)";
    }
}
