/*
 * Checks that the Mixer library yields a working instance through either exported entry symbol,
 * and that it refuses to create one when the host reports version 0.
 */
#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

using namespace plugin_test;

TEST (MixerEntry, BothEntryPointsCreateAnInstance)
{
    PluginLibrary library ("EFX6");
    ASSERT_TRUE (library.isLoaded()) << library.getError();
    FakeHost host;

    for (const char* symbol : { "VSTPluginMain", "main" })
    {
        PluginInstance instance (library, host, symbol);
        ASSERT_TRUE (instance.isValid()) << symbol;
        EXPECT_EQ (instance.effectName(), "Mixer");
    }

    // The two creations, one per symbol, each ask the host for its version once.
    EXPECT_EQ (host.requests[audioMasterVersion], 2);
}

TEST (MixerEntry, AHostWithoutAVersionGetsNoInstance)
{
    PluginLibrary library ("EFX6");
    ASSERT_TRUE (library.isLoaded()) << library.getError();
    FakeHost host;
    host.version = 0;

    PluginInstance instance (library, host);
    EXPECT_FALSE (instance.isValid());
    // Called with no host callback at all, the entry point returns null rather than an effect.
    EXPECT_EQ (library.getEntryPoint() (nullptr), nullptr);
}
