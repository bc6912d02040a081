// Presets and resets on the message thread while another thread processes:
// every block must come out with one whole setting of the chain, and under
// ThreadSanitizer the host's shared state must be race-free.
#include "EffectHostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace effect_host_testing;

namespace
{
    constexpr int threadedBlockSize = 128;

    // With the probes passing everything through, a block leaves the chain as
    // the stereo stage made it: L' = fromL L + fromR R, R' = fromL R + fromR L.
    struct Outcome { const char* name; float fromL, fromR; };
    constexpr float presetGain = 0.5012f;
    const Outcome outcomes[] = {
        { "stereo off", 1.0f, 0.0f },
        { "Wide",       presetGain * 1.6f, -presetGain * 0.6f },
        { "Mono",       presetGain, presetGain },
    };
    constexpr int numOutcomes = 3;

    int outcomeOf (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
    {
        for (int k = 0; k < numOutcomes; ++k)
        {
            bool matches = true;

            for (int i = 0; i < in.getNumSamples() && matches; ++i)
            {
                const float l = in.getSample (0, i), r = in.getSample (1, i);
                matches = std::abs (out.getSample (0, i) - (outcomes[k].fromL * l + outcomes[k].fromR * r)) < 1e-5f
                       && std::abs (out.getSample (1, i) - (outcomes[k].fromL * r + outcomes[k].fromR * l)) < 1e-5f;
            }

            if (matches)
                return k;
        }

        return -1;
    }
}

TEST (EffectHostThreadingTest, EveryBlockPlaysOneWholeSettingWhilePresetsChange)
{
    InstallFolder install;
    install.installAllProbes();
    EffectHost host;
    host.prepareToPlay (rate, threadedBlockSize);
    ASSERT_TRUE (host.loaded);

    juce::AudioBuffer<float> input (2, threadedBlockSize);
    fillTestBlock (input, 0, rate);

    std::atomic<bool> running { true };
    std::atomic<int> seen[numOutcomes] = {};
    std::atomic<int> mixed { 0 }, blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, threadedBlockSize);
        juce::MidiBuffer midi;

        while (running.load())
        {
            buffer.makeCopyOf (input, true);
            host.processBlock (buffer, midi);
            (void) host.anyActive();

            if (const int k = outcomeOf (input, buffer); k >= 0)
                ++seen[k];
            else
                ++mixed;

            ++blocks;
        }
    });

    // Switching between the two stereo choices, off and back, among the other
    // groups' presets, until the audio thread has played every outcome often.
    const auto enoughSeen = [&]
    {
        for (auto& count : seen)
            if (count.load() < 200)
                return false;
        return blocks.load() >= 5000;
    };

    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (60);   // only against a hang

    for (int i = 0; ! enoughSeen() && std::chrono::steady_clock::now() < giveUpAt; ++i)
    {
        host.selectPreset ((EffectPresetId) (1 + i % 10));

        if (i % 7 == 0)
            host.resetGroup ((EffectGroup) (i % 3));
        if (i % 10 == 9)
            host.resetGroup (EffectGroup::stereo);
    }

    running = false;
    audio.join();

    EXPECT_EQ (mixed.load(), 0) << "blocks played with a setting no preset has, of " << blocks.load();
    for (int k = 0; k < numOutcomes; ++k)
        EXPECT_GE (seen[k].load(), 200) << outcomes[k].name;
}
