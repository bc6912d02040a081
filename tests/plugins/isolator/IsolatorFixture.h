#pragma once

#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

/** A fresh Isolator (EFX4.so) through the dlopen host, prepared at 44.1 kHz. */
class IsolatorTest : public ::testing::Test
{
protected:
    plugin_test::FakeHost host;
    plugin_test::PluginLibrary library { "EFX4" };
    std::unique_ptr<plugin_test::PluginInstance> isolator;

    void SetUp() override
    {
        ASSERT_TRUE (library.isLoaded()) << library.getError();
        isolator = makeInstance();
        isolator->prepare (44100.0f, 512);
    }

    std::unique_ptr<plugin_test::PluginInstance> makeInstance()
    {
        auto instance = std::make_unique<plugin_test::PluginInstance> (library, host);
        EXPECT_TRUE (instance->isValid());
        return instance;
    }

    /** The -3 dB frequency both band filters share for a Freq value. */
    static double crossover (float value, double rate)
    {
        const double k0 = (int) rate == 48000 ? 0.065543462815238 : 0.001780950099247;
        const double c = 1.0 - (1.0 - k0) * value;
        return std::atan ((1.0 - c) / (1.0 + c)) * rate / M_PI;
    }

    /** Amplitude of each output for a sine, measured after one second. */
    std::pair<double, double> bandGains (double frequency, double rate)
    {
        const int frames = (int) rate * 2;
        const auto out = isolator->processDoubleInBlocks ({ plugin_test::sine (frequency, rate, frames) }, 512);
        const auto from = (size_t) rate;
        const double input = std::sqrt (0.5);
        return { plugin_test::rms (out[0], from) / input, plugin_test::rms (out[1], from) / input };
    }
};
