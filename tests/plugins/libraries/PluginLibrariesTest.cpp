/*
 * Loads each of the eight libraries and, through both exported entry points, checks the AEffect
 * returned against a table. The checks cover the magic number, unique ID, input, output and
 * parameter counts, 16 programs, version 1, double-precision replacing support, no editor and the
 * effect name. Program indexes 15 and below must have names, and 16 must not.
 */
#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

using namespace plugin_test;

// Every plug-in library the effect host looks for, loaded the way it loads
// them: its identity and shape as the host and its presets expect.
namespace
{
    struct Expected
    {
        const char* file;
        const char* effectName;
        VstInt32 uniqueId;
        VstInt32 inputs;
        VstInt32 outputs;
        VstInt32 parameters;
    };

    // Unique IDs are compared as raw 32-bit values.
    const Expected libraries[] = {
        { "EFX1", "Echolite", 0x45434C54, 2, 2, 10 },   // reads two inputs, so it declares two
        { "EFX2", "Comp", 0x434F4D50, 2, 2, 5 },
        { "EFX3", "Hall", 0x48414C4C, 2, 2, 9 },
        { "EFX4", "Isolator", 0x49534C54, 1, 2, 2 },
        { "EFX5", "Limiter", 0x4C4D5452, 2, 2, 5 },
        { "EFX6", "Mixer", 0x4D495852, 2, 2, 5 },
        { "EFX7", "Plate", 0x48414C4C, 2, 2, 6 },       // shares the Hall's code
        { "EFX8", "Room", 0x524F4F4D, 2, 2, 9 },
    };

    class PluginLibraries : public ::testing::TestWithParam<Expected> {};
}

TEST_P (PluginLibraries, LoadWithTheirIdentityAndShape)
{
    const auto& expected = GetParam();
    PluginLibrary library (expected.file);
    ASSERT_TRUE (library.isLoaded()) << library.getError();

    for (const char* entry : { "VSTPluginMain", "main" })
    {
        SCOPED_TRACE (entry);
        // Each entry point gets its own host and instance, and SCOPED_TRACE names the entry in any
        // failure.
        FakeHost host;
        PluginInstance instance (library, host, entry);
        ASSERT_TRUE (instance.isValid());

        const AEffect* effect = instance.get();
        EXPECT_EQ (effect->magic, kEffectMagic);
        EXPECT_EQ (effect->uniqueID, expected.uniqueId);
        EXPECT_EQ (effect->numInputs, expected.inputs);
        EXPECT_EQ (effect->numOutputs, expected.outputs);
        EXPECT_EQ (effect->numPrograms, 16);
        EXPECT_EQ (effect->numParams, expected.parameters);
        EXPECT_EQ (effect->version, 1);
        EXPECT_NE (effect->flags & effFlagsCanDoubleReplacing, 0);
        EXPECT_EQ (effect->flags & effFlagsHasEditor, 0);
        EXPECT_EQ (instance.effectName(), expected.effectName);

        EXPECT_TRUE (instance.programNameIndexed (15).has_value());
        // 16 is one past the last program, so no name comes back for it.
        EXPECT_FALSE (instance.programNameIndexed (16).has_value());
        instance.setProgram (15);
        // Program 15 reads back as "Init 16", one more than its index.
        EXPECT_EQ (instance.programName(), "Init 16");
    }
}

INSTANTIATE_TEST_SUITE_P (AllEight, PluginLibraries, ::testing::ValuesIn (libraries),
                          [] (const auto& info) { return std::string (info.param.file); });
