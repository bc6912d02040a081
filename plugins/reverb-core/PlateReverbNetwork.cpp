/*
 * Runs the plate reverb, which has no early taps. The input is summed to mono, high-passed and
 * passed through one tone pole into a single-copy half-second line. A pre-delayed read of that
 * line feeds an all-pass chain and a damped comb bank, whose side sums are mixed with the direct
 * signal. The pre-delay is the only moving distance, and a new value is taken only at a wrap the
 * gate accepts. prepare() must succeed first; otherwise process() passes the input through.
 */
#include "PlateReverbNetwork.h"

#include "framework/SampleGuard.h"

#include <algorithm>
#include <cmath>

namespace corvela::reverb
{

namespace
{
    // Truncated toward zero: 48000 * 0.0105 gives a minimum pre-delay of 504 samples.
    int lengthAt (double rate, double seconds) { return (int) std::trunc (rate * seconds); }
} // namespace

PlateGeometry PlateGeometry::at (double rate)
{
    constexpr double combLengths[] = { 0.04752, 0.06104, 0.06952, 0.08264, 0.08656 };
    constexpr double tapsLeft[] = { 0.00546, 0.00664, 0.01014, 0.01246, 0.0142 };
    constexpr double tapsRight[] = { 0.00546, 0.00664, 0.0341893, 0.02306, 0.0461568 };

    PlateGeometry g;
    g.mainLength = lengthAt (rate, 0.5);
    g.preDelayMin = lengthAt (rate, 0.0105);
    g.preDelayMax = lengthAt (rate, 0.1);

    for (size_t k = 0; k < (size_t) DampedCombBank::numCombs; ++k)
    {
        g.combs.lengths[k] = lengthAt (rate, combLengths[k]);
        g.combs.tapsLeft[k] = lengthAt (rate, tapsLeft[k]);
        g.combs.tapsRight[k] = lengthAt (rate, tapsRight[k]);
    }

    for (int j = 1; j <= numAllPasses; ++j)
    {
        // At 48 kHz this gives 23.3026 ms (1118 samples), 18.093 ms (868) and 14.6402 ms (702).
        const double ms = j * j * 0.8784 - j * 7.8448 + 30.269;
        g.allPassLengths[(size_t) j - 1] = (int) std::trunc (ms * rate * 0.001);
    }

    // Only rates whose integer part is 48000 use 0.974; every other rate uses 0.972.
    g.crossoverPole = ((int) std::trunc (rate) == 48000) ? 0.974 : 0.972;
    return g;
}

bool PlateReverbNetwork::prepare (double sampleRate)
{
    prepared = false;
    if (! (sampleRate >= 1000.0 && sampleRate <= 1.0e6))
        return false;

    geometry = PlateGeometry::at (sampleRate);

    mainLength = std::max (2, geometry.mainLength);
    // A single copy, so the pre-delay read wraps by hand in processBlock.
    mainDelay.assign ((size_t) mainLength, 0.0);
    writePosition = 0;
    preDelayLength = 0;
    // With 0 as the starting pre-delay and -1 as the previous mapped value, the first block
    // requests a change, unless the mapped value is itself -1.
    previousPreDelayLength = -1;
    preDelayChanged = false;

    allPasses.prepare ({ geometry.allPassLengths.begin(), geometry.allPassLengths.end() });
    // The comb smoother (16 kHz) and the input high-pass (70 Hz) are fixed here rather than taken
    // from a design.
    combs.prepare (geometry.combs, 16000.0, sampleRate);
    inputHighPass.design (70.0, sampleRate);
    gate.reset();

    ramps().reset();

    toneState = 0.0;
    wasOn = false;
    prepared = true;
    return true;
}

void PlateReverbNetwork::clear()
{
    std::fill (mainDelay.begin(), mainDelay.end(), 0.0);
    allPasses.clear();
    combs.clear();
}

void PlateReverbNetwork::reset()
{
    clear();
    combs.reset();
    inputHighPass.z1 = 0.0;
    toneState = 0.0;
}

void PlateReverbNetwork::setDecayTargets (const GainSet& low, const GainSet& high, double allPass)
{
    ramps().setCombTargets (low, high);
    allPassGain.target = allPass;
}

void PlateReverbNetwork::setToneTarget (double pole)
{
    tonePole.target = pole;
}

void PlateReverbNetwork::setMixTarget (double mix)
{
    mixGain.target = mix;
}

void PlateReverbNetwork::process (const ReverbBlock& block, int mappedPreDelay)
{
    if (! prepared)
    {
        passThrough (block);
        return;
    }

    const bool finite = allFinite (block.in0, block.numSamples) && allFinite (block.in1, block.numSamples);
    // Only three ramps are checked here, as this network has no Tone cut.
    const bool rampsRest = allPassGain.rests() && mixGain.rests() && tonePole.rests();
    if (finite && rampsRest)
        processBlock<false, true> (block, mappedPreDelay);
    else if (finite)
        processBlock<false, false> (block, mappedPreDelay);
    else if (rampsRest)
        processBlock<true, true> (block, mappedPreDelay);
    else
        processBlock<true, false> (block, mappedPreDelay);
}

template <bool mayHoldNonFinite, bool rampsRest>
void PlateReverbNetwork::processBlock (const ReverbBlock& block, int mappedPreDelay)
{
    const int n = block.numSamples;
    const auto rampSet = ramps();
    rampSet.begin (n);

    // While off (or before the first "on" sample) every block re-arms the
    // change, so the reverb input always returns at a wrap.
    if (mappedPreDelay != previousPreDelayLength || ! wasOn)
    {
        gate.requestChange (1);
        preDelayChanged = true;
    }
    gate.startBlock();

    const double scale = SilentChangeGate::fadeScale;
    const double crossoverPole = geometry.crossoverPole;
    std::array<double, numCombs> gl {}, gh {};
    const bool combGainsSteady = rampSet.combGainsSteady();
    if (combGainsSteady)
        rampSet.combGainsAt (0.0, gl, gh);

    DampedCombBank::Running combsNow (combs);
    const auto ramped = [] (const BlockRamp& ramp, double t) noexcept { return rampsRest ? ramp.resting() : ramp.at (t); };

    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i;
        const double x0 = guardedSample<mayHoldNonFinite> (block.in0[i]);
        const double x1 = guardedSample<mayHoldNonFinite> (block.in1[i]);

        // preDelayLength never exceeds mainLength, so one addition brings j into range. For
        // example, writePosition 100 with a pre-delay of 504 in a 24000-sample line gives j =
        // 23596.
        int j = writePosition - preDelayLength;
        if (j < 0)
            j += mainLength;
        const double x = gate.isMuted() ? 0.0 : scale * gate.getCount() * mainDelay[(size_t) j];
        const double a = allPasses.processSchroeder (x, ramped (allPassGain, t));

        if (! combGainsSteady)
            rampSet.combGainsAt (t, gl, gh);
        // Every comb, the first included, is heard once per side.
        double sumL = 0.0, sumR = 0.0;
        combsNow.process (a, crossoverPole, gl.data(), gh.data(), sumL, sumR);

        const double mono = (x1 + x0) * 0.5;
        const double u = 0.5 * inputHighPass.process (mono);
        // A one-pole with the ramped Tone pole. The line gets the sum of the previous and current
        // output.
        const double s = ramped (tonePole, t) * (toneState - u) + u;
        mainDelay[(size_t) writePosition] = toneState + s;
        toneState = s;

        if (++writePosition == mainLength)
        {
            // The pre-delay read must stay inside the line whatever PreDelay holds.
            if (gate.takeWrap() && preDelayChanged)
                preDelayLength = std::clamp (mappedPreDelay, 0, mainLength);
            writePosition = 0;
        }

        const double late = ramped (mixGain, t) * lateLevel * lateScale;
        const double outL = block.direct * x0 + late * sumL;
        const double outR = block.direct * x1 + late * sumR;
        // The gate advances on every sample here, muted or not.
        gate.advance();

        writeOnOffSample (block, i, x0, x1, outL, outR, wasOn, [this] { clear(); });
    }

    // Saved after the loop, so the next block compares against this block's mapped value.
    previousPreDelayLength = mappedPreDelay;
    combsNow.store (combs);
    rampSet.end();
}

} // namespace corvela::reverb
