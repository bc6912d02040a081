#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

using namespace plugin_test;

// Every effect at the rates a host runs and with the block sizes a host may
// hand over (empty, one sample, odd lengths, longer than the block size it
// announced): the output stays finite and bounded, the effect does change the
// sound, processing in place gives the same samples as separate buffers, and
// the caller's floating-point control word is restored after every block.
namespace
{
    struct Case
    {
        const char* file;
        std::vector<std::pair<VstInt32, float>> parameters;
    };

    const Case cases[] = {
        { "EFX1", {} },                 // Echolite: echoes after its 350 ms refill
        { "EFX2", {} },                 // Compressor
        { "EFX3", {} },                 // Hall
        { "EFX4", {} },                 // Isolator
        { "EFX5", {} },                 // Limiter
        { "EFX6", { { 3, 0.0f } } },    // Mixer, input A panned hard left
        { "EFX7", {} },                 // Plate
        { "EFX8", {} },                 // Room
    };

    constexpr int blockSizes[] = { 1, 7, 0, 333, 513, 64, 5000, 2, 1021 };

    class RatesAndBlockSizes : public ::testing::TestWithParam<Case> {};

    using Channels = std::vector<std::vector<double>>;

    std::unique_ptr<PluginInstance> makeInstance (const PluginLibrary& library, FakeHost& host, float rate,
                                                  const Case& settings)
    {
        auto instance = std::make_unique<PluginInstance> (library, host);

        if (instance->isValid())
        {
            instance->prepare (rate);

            for (const auto& [index, value] : settings.parameters)
                instance->setParameter (index, value);
        }

        return instance;
    }
}

TEST_P (RatesAndBlockSizes, StayFiniteAndProcessInPlaceAsOutOfPlace)
{
    PluginLibrary library (GetParam().file);
    ASSERT_TRUE (library.isLoaded()) << library.getError();

    for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        FakeHost host;
        auto inPlace = makeInstance (library, host, rate, GetParam());
        auto separate = makeInstance (library, host, rate, GetParam());
        ASSERT_TRUE (inPlace->isValid() && separate->isValid());

        const int inputs = inPlace->get()->numInputs;
        const int outputs = inPlace->get()->numOutputs;
        ASSERT_LE (inputs, outputs);

        // 1.2 s: past the reverbs' first wrap and Echolite's refill.
        const int frames = (int) (rate * 1.2f);
        Channels input;
        for (int c = 0; c < inputs; ++c)
        {
            auto signal = whiteNoise (frames, 11u + (unsigned) c, 0.25);
            const auto tone = sine (220.0 * (c + 1), rate, frames, 0.5);
            for (int i = 0; i < frames; ++i)
                signal[(size_t) i] += tone[(size_t) i];
            input.push_back (std::move (signal));
        }

        Channels shared = input;
        shared.resize ((size_t) outputs, std::vector<double> ((size_t) frames));
        Channels apart ((size_t) outputs, std::vector<double> ((size_t) frames));

        const unsigned int hostWord = _mm_getcsr();
        bool controlWordKept = true;
        int block = 0;
        for (int start = 0; start < frames; ++block)
        {
            const int n = std::min (blockSizes[block % std::size (blockSizes)], frames - start);
            std::vector<double*> sharedIn, sharedOut, apartIn, apartOut;

            for (int c = 0; c < inputs; ++c)
            {
                sharedIn.push_back (shared[(size_t) c].data() + start);
                apartIn.push_back (input[(size_t) c].data() + start);
            }

            for (int c = 0; c < outputs; ++c)
            {
                sharedOut.push_back (shared[(size_t) c].data() + start);
                apartOut.push_back (apart[(size_t) c].data() + start);
            }

            // The host's floating-point mode comes back as it was, whatever it was.
            const unsigned int callerWord = block % 2 == 0 ? 0x1F80u : 0x1FC0u;
            _mm_setcsr (callerWord);
            inPlace->processDouble (sharedIn, sharedOut, n);
            const unsigned int after = _mm_getcsr();
            _mm_setcsr (hostWord);
            controlWordKept = controlWordKept && after == callerWord;

            separate->processDouble (apartIn, apartOut, n);
            start += n;
        }

        EXPECT_TRUE (controlWordKept);

        bool changed = false;
        for (int c = 0; c < outputs; ++c)
        {
            const auto& out = apart[(size_t) c];
            EXPECT_EQ (shared[(size_t) c], out) << "output " << c;
            EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (double x) { return std::isfinite (x) && std::fabs (x) < 16.0; }))
                << "output " << c;

            if (c < inputs)
                changed = changed || out != input[(size_t) c];
        }
        EXPECT_TRUE (changed) << "the effect left its input as it was";
    }
}

INSTANTIATE_TEST_SUITE_P (OurEffects, RatesAndBlockSizes, ::testing::ValuesIn (cases),
                          [] (const auto& info) { return std::string (info.param.file); });
