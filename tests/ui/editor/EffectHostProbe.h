#pragma once

#include "engine/EffectHost.h"
#include "support/TestEnvironment.h"

#include <memory>
#include <vector>

/** Reads every value an EffectHost's presets write: the parameters of its
    instances and its stereo stage. */
class EffectHostInspector
{
public:
    static std::vector<float> values (EffectHost& host)
    {
        std::vector<float> v;
        const juce::AudioPluginInstance* instances[] = {
            host.upperSplitter[0].get(), host.upperSplitter[1].get(), host.lowSplitter[0].get(), host.lowSplitter[1].get(),
            host.lowCompressor.get(), host.midCompressor.get(), host.highCompressor.get(),
            host.upperMixer[0].get(), host.upperMixer[1].get(), host.outputMixer[0].get(), host.outputMixer[1].get(),
            host.outputLimiter.get(), host.delay.get(), host.room.get(), host.hall.get(), host.plate.get() };
        for (auto* instance : instances)
            for (auto* p : instance->getParameters())
                v.push_back (p->getValue());
        v.push_back ((float) host.stereo.enabled.load());
        v.push_back ((float) host.stereo.wide.load());
        v.push_back (host.stereo.amount.load());
        v.push_back (host.stereo.gain.load());
        return v;
    }
};

namespace editor_testing
{
    using testing_support::StagedInstall;

    /** An effect host with its instances made, as the device's start makes them. */
    inline std::unique_ptr<EffectHost> loadedHost()
    {
        auto host = std::make_unique<EffectHost>();
        host->prepareToPlay (48000.0, 512);
        return host;
    }
}
