#pragma once

#include "ReverbBlock.h"
#include "framework/BlockRamp.h"

#include <array>
#include <cstddef>

// The per-block and per-sample steps that every reverb network takes the same
// way: values ramped linearly across a block, the pass-through of a network
// that could not be prepared, and the On/Off output of one sample.

namespace corvela::reverb
{

// The ramps of one network: a low and a high gain per comb, and its others.
template <size_t numCombs, size_t numOthers>
struct NetworkRamps
{
    std::array<BlockRamp, numCombs>& lowGains;
    std::array<BlockRamp, numCombs>& highGains;
    std::array<BlockRamp*, numOthers> others;

    void reset() const
    {
        for (BlockRamp* r : others)
            *r = BlockRamp {};
        lowGains.fill (BlockRamp {});
        highGains.fill (BlockRamp {});
    }

    void setCombTargets (const std::array<double, numCombs>& low, const std::array<double, numCombs>& high) const
    {
        for (size_t k = 0; k < numCombs; ++k)
        {
            lowGains[k].target = low[k];
            highGains[k].target = high[k];
        }
    }

    // The ramps reach their targets on the block's last sample.
    void begin (int numSamples) const
    {
        const double stepScale = numSamples >= 2 ? 1.0 / (numSamples - 1) : 0.0;
        for (size_t k = 0; k < numCombs; ++k)
        {
            lowGains[k].begin (stepScale);
            highGains[k].begin (stepScale);
        }
        for (BlockRamp* r : others)
            r->begin (stepScale);
    }

    // True when no comb gain moves in this block (after begin): every sample
    // then has the gains at 0, bit for bit, and they need computing once.
    bool combGainsSteady() const
    {
        for (size_t k = 0; k < numCombs; ++k)
            if (lowGains[k].step != 0.0 || highGains[k].step != 0.0)
                return false;
        return true;
    }

    void combGainsAt (double t, std::array<double, numCombs>& low, std::array<double, numCombs>& high) const
    {
        for (size_t k = 0; k < numCombs; ++k)
        {
            low[k] = lowGains[k].at (t);
            high[k] = highGains[k].at (t);
        }
    }

    void end() const
    {
        for (size_t k = 0; k < numCombs; ++k)
        {
            lowGains[k].end();
            highGains[k].end();
        }
        for (BlockRamp* r : others)
            r->end();
    }
};

inline void passThrough (const ReverbBlock& block)
{
    for (int i = 0; i < block.numSamples; ++i)
    {
        const double x0 = block.in0[i];
        const double x1 = block.in1[i];
        block.out0[i] = x0;
        block.out1[i] = x1;
    }
}

// Sample i of the block (input x0, x1; reverb outL, outR): the faded reverb
// while on, the faded input while off.
// While off the network keeps running on the input; the switch to off calls
// `clearTail` so that the next switch on starts fresh.
template <typename ClearTail>
void writeOnOffSample (const ReverbBlock& block, int i, double x0, double x1, double outL, double outR,
                       bool& wasOn, ClearTail&& clearTail)
{
    if (block.faderGains == nullptr)
    {
        // A fade at rest on "on": every gain 1, which changes nothing.
        block.out0[i] = outL;
        block.out1[i] = outR;
        wasOn = true;
        return;
    }

    const double g = block.faderGains[i];
    if (block.effectiveOn[i] == 1.0f)
    {
        block.out0[i] = outL * g;
        block.out1[i] = outR * g;
        wasOn = true;
    }
    else
    {
        if (wasOn)
        {
            clearTail();
            wasOn = false;
        }
        block.out0[i] = g * x0;
        block.out1[i] = g * x1;
    }
}

} // namespace corvela::reverb
