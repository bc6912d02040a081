// Our VST 2 host layer on its own, against the probe effect.
#include "EffectHostTestSupport.h"
#include "engine/Vst2PluginFormat.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace effect_host_testing;

namespace
{
    // This uses EXPECT rather than ASSERT because gtest's ASSERT can only be used in functions
    // that return void. A failed create comes back as nullptr with the error printed, and callers
    // then ASSERT on it.
    std::unique_ptr<Vst2PluginInstance> createProbe (const juce::File& file = juce::File (CORVELA_PROBE_PLUGIN))
    {
        juce::String error;
        // 44100 Hz and 512-sample blocks are only the starting settings; tests that need others
        // call prepareToPlay.
        auto instance = Vst2PluginInstance::create (file, 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
}

TEST (VstHostTest, ParametersPassUnclampedAndMissingIndicesReadZero)
{
    auto instance = createProbe();
    ASSERT_NE (instance, nullptr);
    // The host must make one parameter for each of the probe's eight.
    ASSERT_EQ (instance->getParameters().size(), probe::numParameters);

    // The values include some above 1 and below 0. The probe stores whatever it is given, so any
    // clamping by the host would show as a changed read-back.
    for (float value : { 1.7f, -0.0204082f, 0.0f, 1.0f })
    {
        instance->getHostedParameter (3)->setValue (value);
        // Exact float equality works here because the value only passes through stores and loads,
        // with no arithmetic.
        EXPECT_EQ (instance->getHostedParameter (3)->getValue(), value);
    }

    // Beyond the effect's count there is no parameter: reads give 0, writes go nowhere.
    EXPECT_EQ (instance->getHostedParameter (probe::numParameters), nullptr);
    // A negative index is also outside the effect's range and gives no parameter.
    EXPECT_EQ (instance->getHostedParameter (-1), nullptr);
}

TEST (VstHostTest, HostAnswersVersionAndTimeAndProcessesInPlace)
{
    auto instance = createProbe();
    ASSERT_NE (instance, nullptr);
    // Precision is set before prepareToPlay, and the log shows that the probe was told about
    // 64-bit processing.
    instance->setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    instance->prepareToPlay (48000.0, 64);

    // log is a reference to the probe's live record, so each later check sees what the latest
    // calls did.
    auto& log = logOf (*instance);
    // The host's answer to the probe's version request, made in its entry point; the probe refuses
    // to start if the answer is 0.
    EXPECT_EQ (log.hostVersion, 2400);
    EXPECT_FALSE (log.timeInfoDuringEntry);   // and it did not follow the effect's stray field
    EXPECT_EQ (log.precision, (long) kVstProcessPrecision64);
    // The probe sets resumed when effMainsChanged arrives with a value other than 0.
    EXPECT_TRUE (log.resumed);

    juce::MidiBuffer midi;
    juce::AudioBuffer<double> stereo (2, 64);
    // A ramp of opposite signs on the two channels: sample 10 is 0.1 on the left and -0.1 on the
    // right.
    for (int i = 0; i < 64; ++i)
    {
        stereo.setSample (0, i, i * 0.01);
        stereo.setSample (1, i, -i * 0.01);
    }
    // The probe copies input to output only when their buffers differ, so unchanged samples prove
    // the host processes in place.
    instance->processBlock (stereo, midi);
    // The probe asks the host for the time on every block, and these are the answers it got.
    EXPECT_EQ (log.timeInfoSampleRate, 48000.0);
    EXPECT_EQ (log.timeInfoTempo, 120.0);
    EXPECT_EQ (stereo.getSample (0, 10), 0.1);
    EXPECT_EQ (stereo.getSample (1, 10), -0.1);

    // Fewer channels than the effect has, and a block longer than prepared:
    // the missing channel reads silence from scratch memory, in prepared chunks.
    juce::AudioBuffer<double> mono (1, 200);
    for (int i = 0; i < 200; ++i)
        mono.setSample (0, i, 0.5);
    instance->processBlock (mono, midi);
    EXPECT_EQ (mono.getSample (0, 199), 0.5);
    // 200 samples in prepared 64-sample chunks go as 64, 64, 64 and then 8, so the last call
    // carries 200 - 3 * 64 = 8.
    EXPECT_EQ (log.lastSampleCount, 200 - 3 * 64);

    instance->releaseResources();
    // Releasing sends effMainsChanged with 0, which clears resumed.
    EXPECT_FALSE (log.resumed);
}

TEST (VstHostTest, FinderListsExactlyTheNamedLibrariesAndNamesThemByFile)
{
    testing_support::TempFolder folder;
    // Every library here is the same probe, so only the file name tells them apart.
    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (folder.child ("EFX5.so"));
    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (folder.child ("Echo.so"));
    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (folder.child ("efx1.so"));
    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (folder.child ("Other.so"));
    // EFX3.so is a folder, not a library.
    folder.child ("EFX3.so").createDirectory();
    folder.child ("sub").createDirectory();
    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (folder.child ("sub/EFX1.so"));
    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (folder.child ("sub.so"));

    // Only EFX5 and Echo come back, in the order they were asked for. efx1.so differs from EFX1 in
    // case, EFX3.so is a folder, and the names sub/EFX1 and ../ with Other point below or above
    // the folder. sub.so is never named at all.
    const auto files = Vst2PluginFormat::librariesNamed (folder.get(), { "EFX5", "EFX1", "EFX3", "Echo", "sub/EFX1", "../"
                                                                          + folder.get().getFileName() + "/Other" });
    ASSERT_EQ (files, juce::StringArray (folder.child ("EFX5.so").getFullPathName(),
                                         folder.child ("Echo.so").getFullPathName()));

    juce::OwnedArray<juce::PluginDescription> types;
    for (const auto& file : files)
        Vst2PluginFormat::findAllTypesForFile (types, file);

    ASSERT_EQ (types.size(), 2);
    // The plug-in's name comes from its file name, while the name the effect reports for itself
    // goes into descriptiveName.
    EXPECT_EQ (types[0]->name, "EFX5");
    EXPECT_EQ (types[0]->descriptiveName, "Probe");
    // The id the probe sets in its AEffect.
    EXPECT_EQ (types[0]->uniqueId, 0x50726f62);
    EXPECT_EQ (types[1]->name, "Echo");

    juce::String error;
    auto instance = Vst2PluginFormat::createInstanceFromDescription (*types[0], 44100.0, 512, error);
    ASSERT_NE (instance, nullptr);
    // An instance made from the description keeps the file's name, not the effect's own.
    EXPECT_EQ (instance->getName(), "EFX5");
}

TEST (VstHostTest, EachLibraryFileRunsAsItselfWhileOthersStayLoaded)
{
    // Libraries are loaded through descriptors; a descriptor number used again
    // must not hand back a library loaded earlier under that number.
    testing_support::TempFolder folder;
    std::vector<std::unique_ptr<Vst2PluginInstance>> instances;

    for (int i = 0; i < 4; ++i)
    {
        const auto copy = folder.child ("copy" + juce::String (i) + ".so");
        juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (copy);
        // Each copy is loaded while the earlier instances stay alive, so their libraries stay
        // mapped.
        instances.push_back (createProbe (copy));
        ASSERT_NE (instances.back(), nullptr);

        Dl_info where {};
        // dladdr reports which mapped file holds the dispatcher's code, and so which library this
        // instance really runs.
        ASSERT_NE (::dladdr (reinterpret_cast<void*> (instances.back()->getAEffect()->dispatcher), &where), 0);
        struct stat mapped {}, expected {};
        ASSERT_EQ (::stat (where.dli_fname, &mapped), 0) << where.dli_fname;
        ASSERT_EQ (::stat (copy.getFullPathName().toRawUTF8(), &expected), 0);
        // Files are compared by inode, so the same file reached through a differently written path
        // still matches, and a different copy with the same bytes does not.
        EXPECT_EQ (mapped.st_ino, expected.st_ino) << "copy " << i << " ran as " << where.dli_fname;
    }
}

TEST (VstHostTest, UnusableLibrariesAreRefusedWithAReason)
{
    testing_support::TempFolder folder;
    // Text with a library's extension.
    folder.child ("garbage.so").replaceWithText ("not a library at all");

    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (folder.child ("shared.so"));
    ::chmod (folder.child ("shared.so").getFullPathName().toRawUTF8(), 0775);
    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (folder.child ("given-away.so"));
    ::chown (folder.child ("given-away.so").getFullPathName().toRawUTF8(), ::geteuid() + 4321, (gid_t) -1);
    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (folder.child ("real.so"));
    // A symbolic link to a real copy of the probe.
    folder.child ("real.so").createSymbolicLink (folder.child ("link.so"), true);

    const juce::File cases[] = { folder.child ("garbage.so"), folder.child ("missing.so"),
                                 juce::File (CORVELA_PROBE_SHELL_PLUGIN), juce::File (CORVELA_PROBE_PLAIN_LIBRARY),
                                 folder.child ("shared.so"), folder.child ("given-away.so"), folder.child ("link.so") };

    for (const auto& file : cases)
    {
        juce::String error;
        // Every case must fail and also say why; a silent nullptr counts as a failure.
        EXPECT_EQ (Vst2PluginInstance::create (file, 44100.0, 512, error), nullptr) << file.getFileName();
        EXPECT_TRUE (error.isNotEmpty()) << file.getFileName();
    }
}

TEST (VstHostTest, LibraryUnloadsWithItsLastInstance)
{
    testing_support::TempFolder folder;
    const auto copy = folder.child ("EFX6.so");
    juce::File (CORVELA_PROBE_PLUGIN).copyFileTo (copy);

    auto first = createProbe (copy);
    auto second = createProbe (copy);
    ASSERT_NE (second, nullptr);

    // RTLD_NOLOAD only returns a handle if the library is already mapped, and the dlclose gives
    // back the reference that this check added.
    const auto isLoaded = [&copy]
    {
        void* handle = ::dlopen (copy.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            ::dlclose (handle);
        return handle != nullptr;
    };

    first.reset();
    // The second instance still holds the library.
    EXPECT_TRUE (isLoaded());
    second.reset();
    // The library is unloaded once its last instance is gone.
    EXPECT_FALSE (isLoaded());
}
