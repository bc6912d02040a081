#pragma once

// Shared by the Room, Hall and Plate tests: loading a reverb through the test
// host, impulse responses, the Schroeder decay, and the checks that hold for
// all three. Signals are made here; nothing is read from files.

#include "host/AllocationCounter.h"
#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace reverb_test
{
using namespace plugin_test;
using Stereo = std::vector<std::vector<double>>;

constexpr int blockSize = 512;
constexpr double rate = 44100.0;

// The moving paths are silent until the long line first wraps (0.5 s) and
// then fade in over 100 samples; an impulse placed here meets the open paths.
constexpr int startUp = 22050 + 1024;

struct ReverbFile
{
    const char* fileName;
    int numParameters;
    int mixIndex;
    int dryIndex;
};

// One loaded instance, prepared at `sampleRate` with 512-sample blocks.
class LoadedReverb
{
public:
    explicit LoadedReverb (const ReverbFile& file, float sampleRate = (float) rate)
        : library (file.fileName)
    {
        if (! library.isLoaded())
            return;
        instance = std::make_unique<PluginInstance> (library, host);
        if (instance->isValid())
            instance->prepare (sampleRate, blockSize);
    }

    bool isReady() const { return instance != nullptr && instance->isValid(); }
    std::string error() const { return library.getError(); }
    PluginInstance& operator*() { return *instance; }
    PluginInstance* operator->() { return instance.get(); }

    FakeHost host;
    PluginLibrary library;
    std::unique_ptr<PluginInstance> instance;
};

inline Stereo silence (int frames) { return Stereo (2, std::vector<double> ((size_t) frames, 0.0)); }

inline Stereo impulseAt (int position, int frames)
{
    Stereo s = silence (frames);
    s[0][(size_t) position] = s[1][(size_t) position] = 1.0;
    return s;
}

inline Stereo noise (int frames, unsigned seed, double amplitude = 0.5)
{
    return { whiteNoise (frames, seed, amplitude), whiteNoise (frames, seed + 1, amplitude) };
}

inline Stereo run (PluginInstance& reverb, const Stereo& input)
{
    return reverb.processDoubleInBlocks (input, blockSize);
}

inline int firstNonZero (const std::vector<double>& x, int from = 0)
{
    for (size_t i = (size_t) from; i < x.size(); ++i)
        if (x[i] != 0.0)
            return (int) i;
    return -1;
}

// Four cascaded band-pass biquads (Q 2) around `centre`.
inline std::vector<double> bandPass (const std::vector<double>& x, double centre)
{
    const double w = 2.0 * 3.141592653589793 * centre / rate;
    const double alpha = std::sin (w) / (2.0 * 2.0), a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;

    std::vector<double> y (x);
    for (int stage = 0; stage < 4; ++stage)
    {
        double z1 = 0.0, z2 = 0.0;
        for (double& v : y)
        {
            const double in = v, out = b0 * in + z1;
            z1 = -a1 * out + z2;
            z2 = b2 * in - a2 * out;
            v = out;
        }
    }
    return y;
}

// Reverberation time from the Schroeder backward-integrated energy, fitted
// between -5 and -25 dB and extrapolated to -60 dB.
inline double schroederRt60 (const std::vector<double>& x)
{
    std::vector<double> energy (x.size());
    double sum = 0.0;
    for (size_t i = x.size(); i-- > 0;)
        energy[i] = (sum += x[i] * x[i]);

    double st = 0, sd = 0, stt = 0, std_ = 0;
    int n = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double db = 10.0 * std::log10 (energy[i] / energy[0]);
        if (db <= -5.0 && db >= -25.0)
        {
            const double t = (double) i / rate;
            st += t, sd += db, stt += t * t, std_ += t * db, ++n;
        }
    }
    const double slope = (n * std_ - st * sd) / (n * stt - st * st);
    return -60.0 / slope;
}

// The wet impulse response (dry gain 0) of a reverb after its start-up. At a
// rate other than 44.1 kHz the instance is moved there from 44.1 kHz.
inline std::vector<double> wetImpulseResponse (const ReverbFile& file, const std::vector<std::pair<int, float>>& settings,
                                               int length, int channel = 0, float sampleRate = (float) rate)
{
    LoadedReverb reverb (file);
    EXPECT_TRUE (reverb.isReady()) << reverb.error();
    if (! reverb.isReady())
        return {};
    if (sampleRate != (float) rate)
        reverb->setSampleRate (sampleRate);
    reverb->setParameter (file.dryIndex, 0.0f);
    for (const auto& [index, value] : settings)
        reverb->setParameter (index, value);

    const int start = (int) (sampleRate * 0.5f) + 1024;
    const Stereo out = run (*reverb, impulseAt (start, start + length));
    return { out[(size_t) channel].begin() + start, out[(size_t) channel].end() };
}

// With Mix 0 the output is the dry gain times the input, bit for bit.
inline void expectMixZeroGivesDryTimesInput (const ReverbFile& file)
{
    LoadedReverb reverb (file);
    ASSERT_TRUE (reverb.isReady()) << reverb.error();
    const float dry = 0.7f;
    reverb->setParameter (file.mixIndex, 0.0f);
    reverb->setParameter (file.dryIndex, dry);

    const Stereo in = noise (3 * 22050, 7);
    const Stereo out = run (*reverb, in);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < in[c].size(); ++i)
            ASSERT_EQ (out[c][i], (double) dry * in[c][i]) << "channel " << c << " sample " << i;
}

// Switched off before any sound, the effect passes its input unchanged.
inline void expectOffFromConstructionIsIdentity (const ReverbFile& file)
{
    for (bool beforeRate : { true, false })
    {
        FakeHost host;
        PluginLibrary library (file.fileName);
        ASSERT_TRUE (library.isLoaded()) << library.getError();
        PluginInstance reverb (library, host);
        ASSERT_TRUE (reverb.isValid());
        if (beforeRate)
            reverb.setParameter (0, 0.0f);
        reverb.prepare ((float) rate, blockSize);
        reverb.setParameter (0, 0.0f);

        const Stereo in = noise (2 * 22050, 11);
        EXPECT_EQ (run (reverb, in), in) << (beforeRate ? "off before the rate" : "off after the rate");
    }
}

// Switching off clears the tail: switched back on over silence, what remains
// is far below the tail of an instance that stayed on.
inline void expectSwitchClearsTail (const ReverbFile& file)
{
    const Stereo sound = noise (startUp + 22050, 3);
    const int offLength = 4096; // both 16 ms ramps and more
    const int tailLength = 22050;

    auto tailEnergy = [&] (bool switchOff)
    {
        LoadedReverb reverb (file);
        EXPECT_TRUE (reverb.isReady());
        run (*reverb, sound);
        if (switchOff)
            reverb->setParameter (0, 0.0f);
        run (*reverb, silence (offLength));
        reverb->setParameter (0, 1.0f);
        const Stereo tail = run (*reverb, silence (tailLength));
        return rms (tail[0]) + rms (tail[1]);
    };

    const double kept = tailEnergy (false);
    const double cleared = tailEnergy (true);
    ASSERT_GT (kept, 1e-4);
    EXPECT_LT (cleared, kept * 0.01);
}

// Flush-to-zero is set for a block only: the caller's control word comes back.
inline void expectControlWordRestored (const ReverbFile& file)
{
    LoadedReverb reverb (file);
    ASSERT_TRUE (reverb.isReady());
    const unsigned int original = _mm_getcsr();
    const Stereo in = noise (2048, 5);

    // Default, denormals-are-zero, and flush-to-zero already on.
    for (unsigned int callerWord : { 0x1F80u, 0x1FC0u, 0x9F80u })
    {
        _mm_setcsr (callerWord);
        run (*reverb, in);
        const unsigned int after = _mm_getcsr();
        _mm_setcsr (original);
        EXPECT_EQ (after, callerWord);
    }
}

// The host may pass the same buffers for input and output.
inline void expectInPlaceEqualsOutOfPlace (const ReverbFile& file)
{
    const Stereo in = noise (startUp + 8192, 9);

    LoadedReverb separate (file);
    LoadedReverb inPlace (file);
    ASSERT_TRUE (separate.isReady() && inPlace.isReady());
    const Stereo expected = run (*separate, in);

    Stereo buffer = in;
    for (size_t start = 0; start < buffer[0].size(); start += blockSize)
    {
        const int n = (int) std::min<size_t> (blockSize, buffer[0].size() - start);
        std::vector<double*> channels { buffer[0].data() + start, buffer[1].data() + start };
        inPlace->processDouble (channels, channels, n);
    }
    EXPECT_EQ (buffer, expected);
}

// The wet paths hear the mono sum: a left-only impulse gives both sides half
// the wet response of an impulse on both channels, while the dry path keeps
// each channel on its own side.
inline void expectMonoSumFeedsBothSides (const ReverbFile& file)
{
    for (int channel : { 0, 1 })
    {
        const auto both = wetImpulseResponse (file, {}, 8192, channel);
        LoadedReverb reverb (file);
        ASSERT_TRUE (reverb.isReady());
        reverb->setParameter (file.dryIndex, 0.0f);
        Stereo in = silence (startUp + 8192);
        in[0][startUp] = 1.0;
        const Stereo out = run (*reverb, in);
        for (size_t i = 0; i < both.size(); ++i)
            ASSERT_EQ (out[(size_t) channel][startUp + i], 0.5 * both[i]) << "channel " << channel << " sample " << i;
    }

    LoadedReverb dryOnly (file);
    ASSERT_TRUE (dryOnly.isReady());
    dryOnly->setParameter (file.mixIndex, 0.0f);
    Stereo in = silence (4096);
    in[0] = whiteNoise (4096, 21);
    EXPECT_EQ (run (*dryOnly, in)[1], in[1]);
}

// Parameter writes from another thread land between blocks.
inline void expectParameterWritesMeetBlocksBetweenThem (const ReverbFile& file)
{
    LoadedReverb reverb (file);
    ASSERT_TRUE (reverb.isReady());
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        for (int i = 0; ! done.load(); ++i)
            for (int index = 0; index < file.numParameters; ++index)
                reverb->setParameter (index, (float) ((i + index) % 10) * 0.1f);
    });
    const Stereo out = run (*reverb, noise (4 * 22050, 17));
    done.store (true);
    writer.join();

    for (const auto& channel : out)
        for (double v : channel)
            ASSERT_TRUE (std::isfinite (v));
}

// Blocks of any length up to 4096 frames allocate nothing once the rate is set.
inline void expectProcessingAllocatesNothing (const ReverbFile& file)
{
    LoadedReverb reverb (file);
    ASSERT_TRUE (reverb.isReady());
    Stereo buffer = noise (4096, 23);
    std::vector<double*> channels { buffer[0].data(), buffer[1].data() };
    AEffect* effect = reverb->get();

    AllocationCounter allocations;
    for (int i = 0; i < 64; ++i)
    {
        if (i == 32)
            effect->setParameter (effect, 2, 0.9f); // a pre-delay move on the way
        effect->processDoubleReplacing (effect, channels.data(), channels.data(), i % 3 == 0 ? 512 : (i % 3 == 1 ? 100 : 4096));
    }
    EXPECT_EQ (allocations.count(), 0u);
}

// A block before any rate passes the sound through; an empty block is harmless.
inline void expectBlocksBeforeTheRateAreSafe (const ReverbFile& file)
{
    FakeHost host;
    PluginLibrary library (file.fileName);
    ASSERT_TRUE (library.isLoaded()) << library.getError();
    PluginInstance reverb (library, host);
    ASSERT_TRUE (reverb.isValid());

    const Stereo in = noise (1024, 29);
    EXPECT_EQ (run (reverb, in), in);

    std::vector<double> left (4, 0.25), right (4, -0.25);
    std::vector<double*> channels { left.data(), right.data() };
    reverb.prepare ((float) rate, blockSize);
    reverb.processDouble (channels, channels, 0);
    EXPECT_EQ (left, std::vector<double> (4, 0.25));
}

// Positions far outside 0..1, and NaN, keep every read inside its line.
inline void expectWildPositionsAreSafe (const ReverbFile& file, const std::vector<int>& positionIndexes)
{
    for (float wild : { -1.0e9f, -3.5f, 7.25f, 1.0e9f, std::nanf ("") })
    {
        LoadedReverb reverb (file);
        ASSERT_TRUE (reverb.isReady());
        for (int index : positionIndexes)
            reverb->setParameter (index, wild);

        const Stereo out = run (*reverb, noise (3 * 22050, 13));
        for (const auto& channel : out)
            for (double v : channel)
                ASSERT_TRUE (std::isfinite (v)) << "position value " << wild;
    }
}
} // namespace reverb_test
