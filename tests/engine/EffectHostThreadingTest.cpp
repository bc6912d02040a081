// Presets and resets on the message thread while another thread processes:
// under ThreadSanitizer this shows that the host's shared state is race-free.
#include "EffectHostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace effect_host_testing;

TEST (EffectHostThreadingTest, PresetsWhileTheAudioThreadProcesses)
{
    InstallFolder install;
    install.installAllProbes();
    EffectHost host;
    host.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (host.loaded);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (running)
        {
            fillTestBlock (buffer, 0, 48000.0);
            if (host.loaded)
                host.processBlock (buffer, midi);
            (void) host.anyActive();
            ++blocks;
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        host.selectPreset ((EffectPresetId) (1 + i % 10));
        if (i % 7 == 0)
            host.resetGroup ((EffectGroup) (i % 3));
    }
    while (blocks < 50)
        std::this_thread::yield();

    running = false;
    audio.join();
    SUCCEED();
}
