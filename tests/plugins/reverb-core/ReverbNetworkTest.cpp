#include "EarlyLateReverb.h"
#include "PlateReverbNetwork.h"
#include "ReverbBlockSteps.h"
#include "host/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace corvela::reverb;

namespace
{
// Stereo buffers with the fader fully on.
struct Signal
{
    explicit Signal (int n)
        : left ((size_t) n), right ((size_t) n), outLeft ((size_t) n), outRight ((size_t) n),
          gains ((size_t) n, 1.0), on ((size_t) n, 1.0f)
    {
    }

    ReverbBlock block (int start, int n, double direct)
    {
        ReverbBlock b;
        b.in0 = left.data() + start;
        b.in1 = right.data() + start;
        b.out0 = outLeft.data() + start;
        b.out1 = outRight.data() + start;
        b.numSamples = n;
        b.direct = direct;
        b.faderGains = gains.data() + start;
        b.effectiveOn = on.data() + start;
        return b;
    }

    std::vector<double> left, right, outLeft, outRight, gains;
    std::vector<float> on;
};

constexpr int blockSize = 512;

void runEarlyLate (EarlyLateReverb& reverb, Signal& s, const EarlyTapParameters& live, const EarlyTapSettings& mapped,
                   double direct = 0.0)
{
    const int total = (int) s.left.size();
    for (int start = 0; start < total; start += blockSize)
        reverb.process (s.block (start, std::min (blockSize, total - start), direct), live, mapped);
}

void runPlate (PlateReverbNetwork& plate, Signal& s, int preDelay, double direct = 0.0)
{
    const int total = (int) s.left.size();
    for (int start = 0; start < total; start += blockSize)
        plate.process (s.block (start, std::min (blockSize, total - start), direct), preDelay);
}
} // namespace

TEST (EarlyLateReverb, TapTableAtTheDefaultsTakesEffectAtTheFirstWrap)
{
    struct Row
    {
        const EarlyLateReverbDesign& (*design)();
        EarlyTapSettings mapped;
        std::array<std::array<int, 4>, 3> firstTaps;
    };
    const Row rows[] = {
        { roomDesign, { 72, 172, 229, 97, 264 }, { { { 645, 645, 72, 169 }, { 967, 967, 108, 253 }, { 752, 752, 84, 197 } } } },
        { hallDesign, { 1178, 2030, 1764, 1764, 661 },
          { { { 3471, 3471, 1178, 2942 }, { 5206, 5206, 1767, 4413 }, { 4049, 4049, 1375, 3433 } } } },
    };

    for (const Row& row : rows)
    {
        EarlyLateReverb reverb (row.design());
        ASSERT_TRUE (reverb.prepare (44100.0));
        Signal s (22050 + blockSize);
        const EarlyTapParameters live { 0.1f, 0.2f, 0.3f, 0.4f };

        Signal before (blockSize);
        runEarlyLate (reverb, before, live, row.mapped);
        EXPECT_NE (reverb.getTapSettings().tapBase, row.mapped.tapBase) << "taps move only at the wrap";

        runEarlyLate (reverb, s, live, row.mapped);
        const EarlyTapSettings taps = reverb.getTapSettings();
        EXPECT_EQ (taps.tapBase, row.mapped.tapBase);
        EXPECT_EQ (taps.preDelayLength, row.mapped.preDelayLength);
        EXPECT_EQ (taps.dimOffset, row.mapped.dimOffset);
        EXPECT_EQ (taps.heightOffset, row.mapped.heightOffset);
        EXPECT_EQ (taps.diffusionDelay, row.mapped.diffusionDelay);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (reverb.getTapTable()[k], row.firstTaps[k]) << "tap " << k;
    }
}

// Hosts send positions far outside 0..1; every read must stay in its line.
TEST (EarlyLateReverb, ExtremeDistancesStayInsideTheLines)
{
    const EarlyTapSettings extremes[] = {
        { -1000000, -1000000, -1000000000, -1000000, -1000000000 },
        { 1000000, 1000000000, 1000000000, 1000000000, 1000000000 },
        { 2000000000, -2000000000, 2000000000, -2000000000, 2000000000 },
        { -342, 0, 0, 1764, 661 },
    };

    for (const EarlyLateReverbDesign* design : { &roomDesign(), &hallDesign() })
        for (const EarlyTapSettings& mapped : extremes)
        {
            EarlyLateReverb reverb (*design);
            ASSERT_TRUE (reverb.prepare (44100.0));
            Signal s (3 * 22050);
            for (size_t i = 0; i < s.left.size(); i += 97)
                s.left[i] = s.right[i] = 1.0;
            reverb.setMixTarget (1.0);
            runEarlyLate (reverb, s, { 5.0f, -3.0f, 7.0f, -9.0f }, mapped);
            for (double v : s.outLeft)
                ASSERT_TRUE (std::isfinite (v));
        }

    PlateReverbNetwork plate;
    ASSERT_TRUE (plate.prepare (44100.0));
    for (int preDelay : { -2000000000, -1, 22050, 22051, 2000000000 })
    {
        Signal s (2 * 22050);
        runPlate (plate, s, preDelay);
        EXPECT_GE (plate.getPreDelayLength(), 0);
        EXPECT_LE (plate.getPreDelayLength(), 22050);
    }
}

// Each comb is heard once per side: the first arrival is comb 0's tap alone.
TEST (PlateReverbNetwork, FirstCombIsHeardOnce)
{
    const double rate = 44100.0;
    PlateReverbNetwork plate;
    ASSERT_TRUE (plate.prepare (rate));
    const double allPassGain = 0.5;
    plate.setDecayTargets ({}, {}, allPassGain);
    plate.setToneTarget (0.0);
    plate.setMixTarget (1.0);

    const int preDelay = 463;
    const int impulseAt = 22050 + 1000; // past the start-up silence and fade-in
    Signal s (impulseAt + 2000);
    s.left[(size_t) impulseAt] = s.right[(size_t) impulseAt] = 1.0;
    runPlate (plate, s, preDelay);

    const int firstWet = impulseAt + preDelay + 240;
    for (int i = 0; i < firstWet; ++i)
        ASSERT_EQ (s.outLeft[(size_t) i], 0.0) << i;

    // Mono sum, high-pass's first output, halved; six sections each pass -g.
    const double highPassFirst = 1.0 / (1.0 + std::tan (3.141592653589793 * 70.0 / rate));
    const double arrival = 0.5 * highPassFirst * std::pow (allPassGain, 6);
    const double late = 1.0 * PlateReverbNetwork::lateLevel * PlateReverbNetwork::lateScale;
    EXPECT_NEAR (s.outLeft[(size_t) firstWet], late * arrival, 1e-15);
    EXPECT_NEAR (s.outRight[(size_t) firstWet], late * arrival, 1e-15);
}

TEST (ReverbNetworks, ProcessingAllocatesNothing)
{
    EarlyLateReverb room (roomDesign());
    PlateReverbNetwork plate;
    ASSERT_TRUE (room.prepare (44100.0));
    ASSERT_TRUE (plate.prepare (44100.0));
    Signal s (22050 * 2);
    s.left[100] = 1.0;

    plugin_test::AllocationCounter allocations;
    runEarlyLate (room, s, { 0.5f, 0.5f, 0.5f, 0.5f }, { 72, 172, 229, 97, 264 }, 1.0);
    runEarlyLate (room, s, { 0.6f, 0.5f, 0.5f, 0.5f }, { 80, 180, 229, 97, 264 }, 1.0);
    runPlate (plate, s, 2436, 1.0);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (ReverbNetworks, UnpreparedOrRefusedRatePassesInputThrough)
{
    EarlyLateReverb room (roomDesign());
    EXPECT_FALSE (room.prepare (0.0));
    EXPECT_FALSE (room.prepare (std::nan ("")));
    PlateReverbNetwork plate;
    EXPECT_FALSE (plate.prepare (-44100.0));

    Signal s (64);
    for (size_t i = 0; i < 64; ++i)
        s.left[i] = s.right[i] = 0.25 * (double) i;
    runEarlyLate (room, s, {}, {});
    EXPECT_EQ (s.outLeft, s.left);
    std::fill (s.outRight.begin(), s.outRight.end(), 0.0);
    runPlate (plate, s, 0);
    EXPECT_EQ (s.outRight, s.right);
}

// A tap move fades the paths out over 100 samples, holds them silent until the
// wrap, then fades them in; a new change during the fade-in starts the
// fade-out again from full level.
TEST (SilentChangeGate, FadesOutWaitsForTheWrapAndFadesIn)
{
    SilentChangeGate gate;
    gate.reset();
    EXPECT_EQ (gate.getCount(), 100.0);
    EXPECT_FALSE (gate.takeWrap()) << "no change pending";

    gate.requestChange (1);
    gate.startBlock();
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (gate.getCount(), 100.0 - i);
        gate.advance();
    }
    EXPECT_EQ (gate.getCount(), 0.0);
    EXPECT_FALSE (gate.isMuted());
    EXPECT_FALSE (gate.takeWrap()) << "a wrap during the fade-out waits for the silence";

    gate.startBlock();
    EXPECT_TRUE (gate.isMuted());
    EXPECT_EQ (gate.getCount(), 0.0);
    gate.advance();
    EXPECT_EQ (gate.getCount(), 0.0);

    EXPECT_TRUE (gate.takeWrap());
    EXPECT_FALSE (gate.isMuted());
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ (gate.getCount(), (double) i);
        gate.advance();
    }

    gate.requestChange (2);
    EXPECT_EQ (gate.getCount(), 100.0);
    gate.advance();
    EXPECT_EQ (gate.getCount(), 99.0);
}

// A Decay change glides across the block it arrives in: the block's first
// sample still has the old comb gains, so it matches a network left alone,
// and the gains then move, so the block's end does not. (The Plate hears its
// combs at once; the early/late network shares the ramps, tested below.)
TEST (PlateReverbNetwork, CombGainChangeGlidesAcrossItsBlock)
{
    const PlateReverbNetwork::GainSet before { 0.8, 0.8, 0.8, 0.8, 0.8 }, after { 0.3, 0.3, 0.3, 0.3, 0.3 };
    const int settled = blockSize * 130;    // past the start-up silence and fade-in
    const int total = settled + blockSize;

    const auto run = [&] (Signal& s, bool change) {
        PlateReverbNetwork plate;
        ASSERT_TRUE (plate.prepare (44100.0));
        plate.setDecayTargets (before, before, 0.5);
        plate.setMixTarget (1.0);
        for (int start = 0; start < total; start += blockSize)
        {
            if (change && start == settled)
                plate.setDecayTargets (after, after, 0.5);
            plate.process (s.block (start, blockSize, 0.0), 463);
        }
    };

    Signal steady (total), changed (total);
    unsigned seed = 12345;
    for (int i = 0; i < total; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        steady.left[(size_t) i] = steady.right[(size_t) i] = (double) (seed >> 8) / 16777216.0 - 0.5;
    }
    changed.left = steady.left;
    changed.right = steady.right;
    run (steady, false);
    run (changed, true);

    const auto first = (size_t) settled, last = (size_t) total - 1;
    ASSERT_NE (steady.outLeft[first], 0.0);
    EXPECT_EQ (changed.outLeft[first], steady.outLeft[first]);
    EXPECT_EQ (changed.outRight[first], steady.outRight[first]);
    EXPECT_NE (changed.outLeft[last], steady.outLeft[last]);
    EXPECT_NE (changed.outRight[last], steady.outRight[last]);
}

// The networks compute the comb gains once for a block in which none moves;
// any one comb's low or high gain moving makes the block ramp, from the old
// value on the first sample to the target on the last.
TEST (NetworkRamps, CombGainsAreSteadyOnlyWhenNoneMoves)
{
    constexpr size_t combs = 3;
    const struct { const char* name; int combMoved; bool high; } cases[] = {
        { "none", -1, false }, { "first low", 0, false }, { "last high", 2, true }, { "middle high", 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::array<BlockRamp, combs> low, high;
        BlockRamp other;
        const NetworkRamps<combs, 1> ramps { low, high, { &other } };
        std::array<double, combs> lowTargets { 0.5, 0.5, 0.5 }, highTargets { 0.25, 0.25, 0.25 };
        ramps.setCombTargets (lowTargets, highTargets);
        ramps.begin (16);
        ramps.end();
        other.target = 0.75;    // a ramp that is not a comb gain does not count

        if (c.combMoved >= 0)
            (c.high ? highTargets : lowTargets)[(size_t) c.combMoved] = 0.125;
        ramps.setCombTargets (lowTargets, highTargets);
        ramps.begin (16);
        EXPECT_EQ (ramps.combGainsSteady(), c.combMoved < 0);

        std::array<double, combs> lowAt {}, highAt {};
        ramps.combGainsAt (15.0, lowAt, highAt);
        EXPECT_EQ (lowAt, lowTargets);
        EXPECT_EQ (highAt, highTargets);
    }
}

// A Mix change moves the wet level in a straight line across the block it
// arrives in, in both networks: beside a twin left at full Mix, the output
// has the old level at the block's first sample, about half of it in the
// middle and none at the last sample (the dry gain is 0, so the output is
// all wet and proportional to the level).
TEST (ReverbNetworks, MixChangeRampsAcrossItsBlock)
{
    const int settled = blockSize * 100;
    const int total = settled + blockSize;

    Signal input (total);
    unsigned seed = 777;
    for (int i = 0; i < total; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        input.left[(size_t) i] = input.right[(size_t) i] = (double) (seed >> 8) / 16777216.0 - 0.5;
    }

    // Runs a fresh network over the input; Mix goes to 0 at the last block when asked.
    const auto run = [&] (auto& network, auto process, bool change) {
        Signal s = input;
        network.setMixTarget (1.0);
        for (int start = 0; start < total; start += blockSize)
        {
            if (change && start == settled)
                network.setMixTarget (0.0);
            process (network, s.block (start, blockSize, 0.0));
        }
        return s;
    };

    const auto expectRamp = [&] (const Signal& steady, const Signal& changed) {
        const auto share = [&] (int k) { return changed.outLeft[(size_t) (settled + k)] / steady.outLeft[(size_t) (settled + k)]; };
        ASSERT_NE (steady.outLeft[(size_t) settled], 0.0);
        EXPECT_EQ (share (0), 1.0);
        EXPECT_NEAR (share (blockSize / 2), 1.0 - (blockSize / 2) / (double) (blockSize - 1), 1e-9);
        EXPECT_NEAR (share (blockSize - 1), 0.0, 1e-9);
    };

    const auto earlyLate = [] (EarlyLateReverb& r, const ReverbBlock& b) { r.process (b, {}, {}); };
    EarlyLateReverb roomSteady (roomDesign()), roomChanged (roomDesign());
    ASSERT_TRUE (roomSteady.prepare (44100.0));
    ASSERT_TRUE (roomChanged.prepare (44100.0));
    expectRamp (run (roomSteady, earlyLate, false), run (roomChanged, earlyLate, true));

    const auto plateProcess = [] (PlateReverbNetwork& p, const ReverbBlock& b) { p.process (b, 463); };
    PlateReverbNetwork plateSteady, plateChanged;
    ASSERT_TRUE (plateSteady.prepare (44100.0));
    ASSERT_TRUE (plateChanged.prepare (44100.0));
    expectRamp (run (plateSteady, plateProcess, false), run (plateChanged, plateProcess, true));
}
