// The effect host against the probe effect installed under the eight names.
#include "EffectHostTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace effect_host_testing;
using Slot = EffectHostInspector::Slot;

namespace
{
    // Used both as the prepared size and as processOneBlock's default length.
    constexpr int hostBlockSize = 256;

    int processCalls (EffectHost& host, Slot slot)
    {
        // Reads the process count from the probe's log for the instance in that slot.
        return logOf (EffectHostInspector::instance (host, slot)).processCalls;
    }

    void processOneBlock (EffectHost& host, int numSamples = hostBlockSize)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        fillTestBlock (buffer, 0, rate);
        juce::MidiBuffer midi;
        host.processBlock (buffer, midi);
    }
}

TEST (EffectHostTest, WithoutPluginsNothingLoadsAndNothingIsActive)
{
    // The first pass has no Plugins folder and the second an empty one. Both must behave the same.
    for (bool makeEmptyFolder : { false, true })
    {
        SCOPED_TRACE (makeEmptyFolder ? "empty Plugins folder" : "no Plugins folder");
        InstallFolder install;
        if (makeEmptyFolder)
            install.plugins().createDirectory();

        EffectHost host;
        host.prepareToPlay (rate, hostBlockSize);
        EXPECT_FALSE (host.loaded);
        // Selecting a preset or resetting a group on a host that has not loaded must switch
        // nothing on.
        host.selectPreset (EffectPresetId::concertHall);
        host.resetGroup (EffectGroup::mastering);
        EXPECT_FALSE (host.anyActive());

        juce::AudioBuffer<float> buffer (2, hostBlockSize);
        fillTestBlock (buffer, 0, rate);
        const juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        host.processBlock (buffer, midi);   // a caller that forgot to check: the block is left alone
        // Compares peak magnitudes on channel 0, enough to show the block was not silenced or
        // scaled.
        EXPECT_EQ (buffer.getMagnitude (0, 0, hostBlockSize), input.getMagnitude (0, 0, hostBlockSize));

        // Releasing and preparing again makes no new attempt succeed.
        host.release();
        host.prepareToPlay (rate, hostBlockSize);
        EXPECT_FALSE (host.loaded);
    }
}

TEST (EffectHostTest, OnlyTheEightNamedTrustedLibrariesAreLoaded)
{
    InstallFolder install;
    // Only EFX5 is a proper probe under its exact name. Every other file below is some other kind
    // of file, name or place.
    install.installProbes ({ 5 });
    const auto plugins = install.plugins();
    const auto probe = juce::File (CORVELA_PROBE_PLUGIN);
    const auto copyProbe = [&] (const juce::String& name) { probe.copyFileTo (plugins.getChildFile (name)); };
    const auto chmodTo = [&] (const juce::String& name, mode_t mode) { ::chmod (plugins.getChildFile (name).getFullPathName().toRawUTF8(), mode); };

    plugins.getChildFile ("EFX1.so").replaceWithText ("not a library");
    // EFX2 and EFX6 are copied from other built libraries. The check at the end of the test shows
    // that neither becomes a known type.
    juce::File (CORVELA_PROBE_SHELL_PLUGIN).copyFileTo (plugins.getChildFile ("EFX2.so"));
    juce::File (CORVELA_PROBE_PLAIN_LIBRARY).copyFileTo (plugins.getChildFile ("EFX6.so"));
    // A probe in a subfolder, under another extension, in lower case, and under an unrelated name.
    plugins.getChildFile ("nested").createDirectory();
    copyProbe ("nested/EFX4.so");
    copyProbe ("EFX4.dll");
    copyProbe ("efx4.so");
    copyProbe ("Other.so");
    copyProbe ("EFX3.so");
    ::chown (plugins.getChildFile ("EFX3.so").getFullPathName().toRawUTF8(), ::geteuid() + 4321, (gid_t) -1);
    copyProbe ("EFX7.so");
    // Mode 0775 makes EFX7 writable by its group.
    chmodTo ("EFX7.so", 0775);
    copyProbe ("EFX8-real.so");
    // EFX8.so becomes a symbolic link to a probe stored under another name.
    plugins.getChildFile ("EFX8-real.so").createSymbolicLink (plugins.getChildFile ("EFX8.so"), true);

    // Held open here so that any load by the host would count in them.
    std::vector<std::pair<juce::String, std::unique_ptr<HeldLibrary>>> neverLoaded;
    // Each file is held open through HeldLibrary so that its instance count reflects any creation
    // by the host.
    for (const char* name : { "nested/EFX4.so", "EFX4.dll", "efx4.so", "Other.so", "EFX3.so", "EFX7.so", "EFX8-real.so" })
        neverLoaded.emplace_back (name, std::make_unique<HeldLibrary> (plugins.getChildFile (name)));

    EffectHost host;
    // ASSERT rather than EXPECT, because the name check that follows reads index 0.
    ASSERT_EQ (EffectHostInspector::numKnownTypes (host), 1);
    EXPECT_EQ (EffectHostInspector::knownTypeName (host, 0), "EFX5");

    // None of the rejected files saw an instance created.
    for (const auto& [name, library] : neverLoaded)
        EXPECT_EQ (library->instancesCreated(), 0) << name;
}

TEST (EffectHostTest, MissingFirstSplitterStopsAfterOneAttempt)
{
    InstallFolder install;
    // EFX4 is left out.
    install.installProbes ({ 1, 2, 3, 5, 6, 7, 8 });
    std::vector<std::unique_ptr<HeldLibrary>> libraries;
    for (int n : { 1, 2, 3, 5, 6, 7, 8 })
        libraries.push_back (std::make_unique<HeldLibrary> (install.plugins().getChildFile ("EFX" + juce::String (n) + ".so")));

    EffectHost host;   // the finder makes one instance of each library
    // Preparation creates no further instance, so every library stays at the single instance the
    // finder made.
    host.prepareToPlay (rate, hostBlockSize);

    EXPECT_FALSE (host.loaded);
    for (const auto& library : libraries)
        EXPECT_EQ (library->instancesCreated(), 1);
}

TEST (EffectHostTest, MissingPlateCreatesTheOtherFifteenAtEveryPreparation)
{
    InstallFolder install;
    install.installProbes ({ 1, 2, 3, 4, 5, 6, 8 });
    // Pairs a library number with the instances it supplies per preparation: 1 + 3 + 1 + 4 + 1 + 4
    // + 1 = 15.
    const std::pair<int, int> instancesPerLibrary[] = { { 1, 1 }, { 2, 3 }, { 3, 1 }, { 4, 4 }, { 5, 1 }, { 6, 4 }, { 8, 1 } };
    std::vector<std::unique_ptr<HeldLibrary>> libraries;
    for (auto [n, count] : instancesPerLibrary)
        libraries.push_back (std::make_unique<HeldLibrary> (install.plugins().getChildFile ("EFX" + juce::String (n) + ".so")));

    EffectHost host;

    for (int preparation = 1; preparation <= 2; ++preparation)
    {
        SCOPED_TRACE (preparation);
        host.prepareToPlay (rate, hostBlockSize);
        EXPECT_FALSE (host.loaded);

        int alive = 0;
        for (size_t i = 0; i < libraries.size(); ++i)
        {
            const int count = instancesPerLibrary[i].second;
            // One instance from the finder plus count per preparation. For example, EFX4 at the
            // second preparation gives 1 + 2 * 4 = 9.
            EXPECT_EQ (libraries[i]->instancesCreated(), 1 + preparation * count) << "EFX" << instancesPerLibrary[i].first;
            EXPECT_EQ (libraries[i]->instancesAlive(), count);   // the earlier attempt's instances are gone
            alive += libraries[i]->instancesAlive();
        }
        // With EFX7 absent, exactly fifteen instances stay alive after each attempt.
        EXPECT_EQ (alive, 15);
    }
}

TEST (EffectHostTest, LoadingSwitchesEveryGroupOffAndPreparesEachInstance)
{
    InstallFolder install;
    install.installAllProbes();

    EffectHost host;
    host.prepareToPlay (rate, hostBlockSize);
    ASSERT_TRUE (host.loaded);
    EXPECT_FALSE (host.anyActive());
    // The stereo stage's switch is atomic and reads 0 after loading.
    EXPECT_EQ (EffectHostInspector::stereo (host).enabled.load(), 0);

    // Parameter 0 is each stage's switch, and loading sets every one of them to 0.
    for (auto slot : { Slot::delay, Slot::room, Slot::hall, Slot::plate, Slot::lowCompressor,
                       Slot::midCompressor, Slot::highCompressor, Slot::outputLimiter })
        EXPECT_EQ (EffectHostInspector::parameter (host, slot, 0), 0.0f) << slot;

    processOneBlock (host);

    for (auto* instance : EffectHostInspector::instances (host))
    {
        const auto& log = logOf (*instance);
        // Each instance saw the host's version query, one open, the prepared rate and size, 64-bit
        // processing and a resume.
        EXPECT_EQ (log.hostVersion, 2400);
        EXPECT_EQ (log.opens, 1);
        EXPECT_EQ (log.sampleRate, rate);
        EXPECT_EQ (log.blockSize, hostBlockSize);
        EXPECT_EQ (log.precision, (long) kVstProcessPrecision64);
        EXPECT_TRUE (log.resumed);
    }

    // Nothing runs right after loading but the pass-through of the block.
    for (int slot = 0; slot < Slot::numSlots; ++slot)
        EXPECT_EQ (processCalls (host, (Slot) slot), 0) << slot;

    const auto instancesBefore = EffectHostInspector::instances (host);
    // Release suspends every instance, which the probe logs as resumed being false.
    host.release();
    for (auto* instance : instancesBefore)
        EXPECT_FALSE (logOf (*instance).resumed);

    host.prepareToPlay (44100.0, 4096);
    // Comparing the pointers shows the same instances were kept and only prepared again with the
    // new rate and size.
    EXPECT_EQ (EffectHostInspector::instances (host), instancesBefore);   // prepared again, not recreated
    EXPECT_EQ (logOf (*instancesBefore[0]).sampleRate, 44100.0);
    EXPECT_EQ (logOf (*instancesBefore[0]).blockSize, 4096);
}

TEST (EffectHostTest, StagesRunOnlyWhenTheirSwitchReadsExactlyOne)
{
    struct Case { Slot stage; float value; bool runs; };
    // Most stages run only when their switch is exactly 1.0, so 0.999 and 1.001 both leave them
    // off.
    const Case cases[] = {
        { Slot::outputLimiter, 0.999f, false }, { Slot::outputLimiter, 1.0f, true },
        { Slot::delay, 0.999f, false },         { Slot::delay, 1.0f, true },
        { Slot::room, 0.999f, false },          { Slot::room, 1.0f, true },
        { Slot::hall, 1.001f, false },          { Slot::hall, 1.0f, true },
        { Slot::plate, 0.999f, false },         { Slot::plate, 1.0f, true },
        // The band network runs for any switch value of the low compressor above 0.
        { Slot::lowCompressor, 0.0f, false },   { Slot::lowCompressor, 0.001f, true },
        { Slot::lowCompressor, -0.5f, false },
    };

    InstallFolder install;
    install.installAllProbes();
    EffectHost host;
    host.prepareToPlay (rate, hostBlockSize);
    ASSERT_TRUE (host.loaded);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "stage " << c.stage << " at " << c.value);
        // Switches only this stage. It is reset to 0 at the end of each case, so each case starts
        // with everything off.
        EffectHostInspector::setParameter (host, c.stage, 0, c.value);
        const int before = processCalls (host, c.stage);
        const int splitterBefore = processCalls (host, Slot::lowSplitterL);

        processOneBlock (host);

        EXPECT_EQ (processCalls (host, c.stage) - before, c.runs ? 1 : 0);
        if (c.stage == Slot::lowCompressor)
            EXPECT_EQ (processCalls (host, Slot::lowSplitterL) - splitterBefore, c.runs ? 1 : 0);
        // For example, the low compressor at 0.001 is active and at -0.5 is not, while the hall at
        // 1.001 is not active.
        EXPECT_EQ (host.anyActive(), c.value > 0.0f && (c.stage == Slot::lowCompressor || c.value == 1.0f));

        EffectHostInspector::setParameter (host, c.stage, 0, 0.0f);
    }
}

TEST (EffectHostTest, StereoStageMixesInSinglePrecision)
{
    InstallFolder install;
    install.installAllProbes();
    EffectHost host;
    host.prepareToPlay (rate, hostBlockSize);
    ASSERT_TRUE (host.loaded);

    struct Case { EffectPresetId preset; float leftFromL, leftFromR; };
    // leftFromL and leftFromR are the left output's weights on the left and right inputs.
    const Case cases[] = {
        { EffectPresetId::mono, 0.5012f, 0.5012f },                 // both channels 0.5012 (L + R)
        { EffectPresetId::wide, 0.5012f * 1.6f, -0.5012f * 0.6f },  // L' = 0.5012 (1.6 L - 0.6 R)
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.preset);
        host.selectPreset (c.preset);
        EXPECT_TRUE (host.anyActive());

        juce::AudioBuffer<float> buffer (2, hostBlockSize);
        fillTestBlock (buffer, 0, rate);
        juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        host.processBlock (buffer, midi);   // the limiter runs too: the probe passes through

        for (int i = 0; i < hostBlockSize; ++i)
        {
            const float l = input.getSample (0, i), r = input.getSample (1, i);
            // A tolerance of 1e-6 allows for the float arithmetic of the mix.
            EXPECT_NEAR (buffer.getSample (0, i), c.leftFromL * l + c.leftFromR * r, 1e-6);
            // The right output uses the same two weights with the inputs swapped.
            EXPECT_NEAR (buffer.getSample (1, i), c.leftFromL * r + c.leftFromR * l, 1e-6);
        }
    }

    // A one-channel buffer is left alone by the stage itself.
    juce::AudioBuffer<float> mono (1, 16);
    mono.clear();
    mono.setSample (0, 3, 0.7f);
    // Calls the stage directly, bypassing the host.
    EffectHostInspector::stereo (host).process (mono);
    EXPECT_EQ (mono.getSample (0, 3), 0.7f);
}

TEST (EffectHostTest, EmptyBlockPassesThroughEveryStage)
{
    InstallFolder install;
    install.installAllProbes();
    EffectHost host;
    host.prepareToPlay (rate, hostBlockSize);
    ASSERT_TRUE (host.loaded);
    // These three presets plus the room switch turn on every slot, as the per-slot call counts
    // below confirm.
    host.selectPreset (EffectPresetId::stadium);
    host.selectPreset (EffectPresetId::maximize);
    host.selectPreset (EffectPresetId::wide);
    EffectHostInspector::setParameter (host, Slot::room, 0, 1.0f);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    host.processBlock (empty, midi);

    for (int slot = 0; slot < Slot::numSlots; ++slot)
    {
        // Even a zero-length block reaches each instance exactly once, with a sample count of 0.
        EXPECT_EQ (processCalls (host, (Slot) slot), 1) << slot;
        EXPECT_EQ (logOf (EffectHostInspector::instance (host, (Slot) slot)).lastSampleCount, 0) << slot;
    }

    processOneBlock (host);   // and the next full block still works
    // The plate logs the full 256 samples, so the empty block left nothing broken.
    EXPECT_EQ (logOf (EffectHostInspector::instance (host, Slot::plate)).lastSampleCount, hostBlockSize);
}

namespace
{
    // Instance k of the network writes 100 (k + 1) + c into its output channel
    // c, so each value an instance is given names the instance and band it came from.
    double mark (Slot slot)   { return 100.0 * (slot + 1); }

    /** Marks every instance of the band network and switches the network on. */
    void markBandNetwork (EffectHost& host)
    {
        // Each instance's mark parameter gets its own value, so its output names the slot it came
        // from.
        for (auto slot : { Slot::upperSplitterL, Slot::upperSplitterR, Slot::lowSplitterL, Slot::lowSplitterR,
                           Slot::lowCompressor, Slot::midCompressor, Slot::highCompressor,
                           Slot::upperMixerL, Slot::upperMixerR, Slot::outputMixerL, Slot::outputMixerR })
            EffectHostInspector::setParameter (host, slot, probe::markIndex, (float) mark (slot));

        // Any value above 0 on the low compressor's switch turns on the whole network.
        EffectHostInspector::setParameter (host, Slot::lowCompressor, 0, 1.0f);
    }
}

TEST (EffectHostTest, BandNetworkGivesEachInstanceItsBand)
{
    InstallFolder install;
    install.installAllProbes();
    EffectHost host;
    host.prepareToPlay (rate, hostBlockSize);
    ASSERT_TRUE (host.loaded);

    markBandNetwork (host);

    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        // Constant, distinct values on each side, so the splitters' inputs are recognisable.
        buffer.setSample (0, i, 0.25f);
        buffer.setSample (1, i, -0.5f);
    }
    juce::MidiBuffer midi;
    host.processBlock (buffer, midi);

    // A splitter reads its channel 0 only: its channel 1 is not checked.
    constexpr double any = -1.0;
    // A splitter's low band is its output channel 1 (mark + 1) and its upper band is channel 0
    // (mark).
    const auto low = [&] (Slot splitter) { return mark (splitter) + 1; };
    const auto upper = [&] (Slot splitter) { return mark (splitter); };

    // Each wire gives the first sample an instance received on its input channels 0 and 1.
    struct Wire { Slot slot; double input0, input1; };
    const Wire wires[] = {
        { Slot::lowSplitterL,   0.25,                                      any },
        { Slot::lowSplitterR,   -0.5,                                      any },
        { Slot::upperSplitterL, upper (Slot::lowSplitterL),                any },
        { Slot::upperSplitterR, upper (Slot::lowSplitterR),                any },
        { Slot::lowCompressor,  low (Slot::lowSplitterL),                  low (Slot::lowSplitterR) },
        { Slot::midCompressor,  low (Slot::upperSplitterL),                low (Slot::upperSplitterR) },
        { Slot::highCompressor, upper (Slot::upperSplitterL),              upper (Slot::upperSplitterR) },
        { Slot::upperMixerL,    mark (Slot::highCompressor),               mark (Slot::midCompressor) },
        { Slot::upperMixerR,    mark (Slot::highCompressor) + 1,           mark (Slot::midCompressor) + 1 },
        { Slot::outputMixerL,   mark (Slot::upperMixerL),                  mark (Slot::lowCompressor) },
        { Slot::outputMixerR,   mark (Slot::upperMixerR),                  mark (Slot::lowCompressor) + 1 },
    };

    for (const auto& wire : wires)
    {
        SCOPED_TRACE (testing::Message() << "instance " << wire.slot);
        const auto& log = logOf (EffectHostInspector::instance (host, wire.slot));
        EXPECT_EQ (log.processCalls, 1);
        EXPECT_EQ (log.lastSampleCount, 64);
        // Exact equality holds because the marks, 0.25 and -0.5 are all exactly representable as
        // floats.
        EXPECT_EQ (log.firstInput[0], wire.input0);
        // No mark is negative, so -1 can only mean the channel is not checked.
        if (wire.input1 != any)
            EXPECT_EQ (log.firstInput[1], wire.input1);
    }

    // The block leaves as the output mixers' left outputs, left and right.
    for (int i = 0; i < 64; ++i)
    {
        // The left output is output mixer L's channel 0 and the right output is output mixer R's
        // channel 0.
        ASSERT_EQ (buffer.getSample (0, i), (float) mark (Slot::outputMixerL)) << i;
        ASSERT_EQ (buffer.getSample (1, i), (float) mark (Slot::outputMixerR)) << i;
    }
}

// A block longer than the prepared size still runs the band network over every
// sample, in slices the work buffers were prepared for.
TEST (EffectHostTest, BandNetworkRunsOverABlockLongerThanPreparedInPreparedSlices)
{
    InstallFolder install;
    install.installAllProbes();
    EffectHost host;
    // Prepared for 64 samples, so the work buffers hold only 64.
    host.prepareToPlay (rate, 64);
    ASSERT_TRUE (host.loaded);

    markBandNetwork (host);

    // 4096 samples, that is 64 slices of 64.
    constexpr int longBlock = 64 * 64;
    juce::AudioBuffer<float> buffer (2, longBlock);
    buffer.clear();
    juce::MidiBuffer midi;
    host.processBlock (buffer, midi);

    // Every sample of the long block went through the network, never more
    // than the prepared size at a time.
    EXPECT_EQ (logOf (EffectHostInspector::instance (host, Slot::outputMixerR)).lastSampleCount, 64);
    // Every sample up to the last slice carries the output mixers' marks, so no slice was skipped.
    for (int i = 0; i < longBlock; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), (float) mark (Slot::outputMixerL)) << i;
        ASSERT_EQ (buffer.getSample (1, i), (float) mark (Slot::outputMixerR)) << i;
    }
}
