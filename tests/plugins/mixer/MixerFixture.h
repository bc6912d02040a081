#pragma once

#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <memory>

/** A fresh Mixer (EFX6.so) through the dlopen host. */
class MixerTest : public ::testing::Test
{
protected:
    plugin_test::FakeHost host;
    plugin_test::PluginLibrary library { "EFX6" };
    std::unique_ptr<plugin_test::PluginInstance> mixer;

    void SetUp() override
    {
        ASSERT_TRUE (library.isLoaded()) << library.getError();
        mixer = std::make_unique<plugin_test::PluginInstance> (library, host);
        ASSERT_TRUE (mixer->isValid());
        mixer->prepare (44100.0f, 512);
    }

    /** Runs one block of n frames of the two inputs, returning both outputs. */
    std::vector<std::vector<double>> block (const std::vector<double>& a, const std::vector<double>& b)
    {
        return mixer->processDouble ({ a, b });
    }
};
