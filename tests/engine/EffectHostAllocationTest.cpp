// Counts heap allocations on this thread while the prepared chain processes
// blocks. Sanitizer builds keep their allocator, so only a build without one
// sees every allocation.
#include "EffectHostTestSupport.h"
#include "RealTimeCounting.h"

#include <gtest/gtest.h>

#include <functional>

using namespace effect_host_testing;

namespace
{
    long allocationsOf (const std::function<void()>& work)
    {
        realtime_counting::begin();
        work();
        return realtime_counting::end().allocations;
    }

    /** Every stage on, one block to settle, then the allocations of full,
        shorter and empty blocks, as a device and a render's last block give them. */
    long allocationsPerBlocks (EffectHost& host)
    {
        host.selectPreset (EffectPresetId::stadium);
        host.selectPreset (EffectPresetId::clearAndPower);
        host.selectPreset (EffectPresetId::wide);
        EffectHostInspector::setParameter (host, EffectHostInspector::room, 0, 1.0f);

        juce::AudioBuffer<float> full (2, 512);
        juce::MidiBuffer midi;
        fillTestBlock (full, 0, 48000.0);
        host.processBlock (full, midi);

        // Shorter blocks refer to the front of the full one, as a render's last block does.
        juce::AudioBuffer<float> shorter (full.getArrayOfWritePointers(), 2, 300);
        juce::AudioBuffer<float> single (full.getArrayOfWritePointers(), 2, 1);
        juce::AudioBuffer<float> empty (full.getArrayOfWritePointers(), 2, 0);

        return allocationsOf ([&]
        {
            for (auto* block : { &full, &shorter, &empty, &single, &full, &shorter, &full })
            {
                fillTestBlock (*block, 0, 48000.0);
                host.processBlock (*block, midi);
            }
            (void) host.anyActive();
        });
    }
}

TEST (EffectHostAllocationTest, PreparedChainAllocatesNothingPerBlock)
{
    if (! realtime_counting::countsEverything())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    InstallFolder install;
    install.installAllProbes();
    EffectHost host;
    host.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (host.loaded);
    EXPECT_EQ (allocationsPerBlocks (host), 0);

    // The counter itself works: a buffer of a new size does allocate.
    EXPECT_GT (allocationsOf ([] { juce::AudioBuffer<double> grown (2, 4096); }), 0);
}

TEST (EffectHostAllocationTest, RealPluginsAllocateNothingPerBlock)
{
    if (! realtime_counting::countsEverything())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    for (int n = 1; n <= 8; ++n)
        if (! juce::File (CORVELA_PLUGIN_DIR).getChildFile ("EFX" + juce::String (n) + ".so").existsAsFile())
            GTEST_SKIP() << "the real plug-ins are not built";

    testing_support::TempFolder folder;
    const auto registry = folder.child ("registry.conf");
    registry.replaceWithText (juce::String ("InstallPath=") + CORVELA_STAGE_DIR + "\n");
    testing_support::ScopedEnvironment useStage ("CORVELA_REGISTRY_FILE", registry.getFullPathName().toStdString());

    EffectHost host;
    host.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (host.loaded);
    EXPECT_EQ (allocationsPerBlocks (host), 0);
}
