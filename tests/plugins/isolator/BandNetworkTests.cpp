#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace plugin_test;

namespace
{
    /** One channel of the host's three-band network with the compressors
        left out: split at the low crossover, split the upper band again at
        the high crossover, recombine high and mid, then that and the low band. */
    class BandNetwork
    {
    public:
        BandNetwork (const PluginLibrary& isolators, const PluginLibrary& mixers, FakeHost& host, float rate)
            : lowSplitter (isolators, host), upperSplitter (isolators, host),
              upperMixer (mixers, host), outputMixer (mixers, host)
        {
            for (auto* instance : { &lowSplitter, &upperSplitter, &upperMixer, &outputMixer })
                instance->prepare (rate, blockSize);

            lowSplitter.setParameter (1, 0.03f);
            upperSplitter.setParameter (1, 0.373f);
        }

        /** Processes the signal in place, block by block, the way the host
            passes its work buffers. */
        std::vector<double> process (const std::vector<double>& input)
        {
            std::vector<double> result (input.size());
            std::vector<double> upper (blockSize), low (blockSize), high (blockSize), mid (blockSize);

            for (size_t start = 0; start < input.size(); start += blockSize)
            {
                const auto n = (VstInt32) std::min ((size_t) blockSize, input.size() - start);
                std::copy_n (input.begin() + (long) start, n, upper.begin());

                lowSplitter.processDouble ({ upper.data() }, { upper.data(), low.data() }, n);
                std::copy_n (upper.begin(), n, high.begin());
                upperSplitter.processDouble ({ high.data() }, { high.data(), mid.data() }, n);
                upperMixer.processDouble ({ high.data(), mid.data() }, { high.data(), mid.data() }, n);
                outputMixer.processDouble ({ high.data(), low.data() }, { high.data(), low.data() }, n);

                std::copy_n (high.begin(), n, result.begin() + (long) start);
            }

            return result;
        }

        static constexpr int blockSize = 512;

    private:
        PluginInstance lowSplitter, upperSplitter, upperMixer, outputMixer;
    };
}

TEST (BandNetwork, GivesBackItsInputAtDefaultMixerSettings)
{
    PluginLibrary isolators ("EFX4"), mixers ("EFX6");
    ASSERT_TRUE (isolators.isLoaded()) << isolators.getError();
    ASSERT_TRUE (mixers.isLoaded()) << mixers.getError();
    FakeHost host;

    for (float rate : { 44100.0f, 48000.0f })
    {
        for (double frequency : { 200.0, 213.0, 500.0, 1000.0, 3157.0, 8000.0, 15000.0, 20000.0 })
        {
            BandNetwork network (isolators, mixers, host, rate);
            const int frames = (int) rate;
            const auto input = sine (frequency, rate, frames, 0.5);
            const auto output = network.process (input);

            // After the 3 Hz high-pass of the low bands has settled.
            const size_t from = (size_t) frames / 2;
            double worst = 0.0;

            for (size_t i = from; i < input.size(); ++i)
                worst = std::max (worst, std::abs (output[i] - input[i]));

            // The level comes back within 1% (far closer in fact). The
            // waveform differs a little more near the low crossover, where
            // the low band's 3 Hz high-pass turns its phase by about a degree.
            EXPECT_NEAR (rms (output, from) / rms (input, from), 1.0, 0.002) << frequency << " Hz at " << rate;
            EXPECT_LT (worst / 0.5, frequency < 500.0 ? 0.02 : 0.01) << frequency << " Hz at " << rate;
        }
    }
}
