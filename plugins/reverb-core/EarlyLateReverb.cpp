/*
 * Runs each stereo block through the early/late network. Each input sample is high-passed, toned
 * and written into a doubled delay line. Eleven weighted taps per side read that line for the
 * early reflections, and a pre-delayed read feeds an all-pass chain and a damped comb bank for the
 * late sound. prepare() must succeed first; until then process() only passes the input through. A
 * tap parameter change found in a block is only flagged, and the new distances are copied in and
 * the read offsets rebuilt when the gate accepts a wrap of the line.
 */
#include "EarlyLateReverb.h"

#include "framework/SampleGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvela::reverb
{

namespace
{
    // Keeps tap arithmetic far from integer overflow whatever a host sends;
    // every read distance is clamped to its line afterwards.
    int saturate (int value)
    {
        // Pins values to ±16777216 (1 << 24), so sums of a few such distances stay far below the
        // int and long long limits.
        constexpr int limit = 1 << 24;
        return std::clamp (value, -limit, limit);
    }

    // Works in long long so a dim offset, a table entry and a diffusion delay add without overflow
    // before the clamp. The result lies in 0..lineLength: -5 gives 0, and lineLength + 7 gives
    // lineLength.
    int clampDistance (long long distance, int lineLength)
    {
        return (int) std::clamp (distance, 0LL, (long long) lineLength);
    }
} // namespace

EarlyLateReverb::EarlyLateReverb (const EarlyLateReverbDesign& d)
    : design (d)
{
    // Alternating pairs of signs, falling as 1 / (k + 1).
    for (int k = 0; k < tapCount; ++k)
    {
        // (k % 4) < 2 holds for k = 0, 1, 4, 5, 8, 9, so tap 2 gets -1/3, tap 3 gets -1/4 and tap
        // 4 gets +1/5.
        const bool positive = (k % 4) < 2;
        tapWeights[(size_t) k] = (positive ? 1.0 : -1.0) / (k + 1);
    }
}

bool EarlyLateReverb::prepare (double sampleRate)
{
    // Cleared first so that a refused rate leaves the network passing its input through rather
    // than running on stale lines.
    prepared = false;
    // Written as a negated range test, so a NaN rate fails too.
    if (! (sampleRate >= 1000.0 && sampleRate <= 1.0e6))
        return false;

    geometry = design.geometryAt (sampleRate);

    // At least two samples. At 48 kHz the design gives 24000, so the buffer holds 48000 entries.
    mainLength = std::max (2, geometry.mainLength);
    // Twice the length, because every sample is written at writePosition and at writePosition +
    // mainLength, so a read now[-d] from the second copy never needs a wrap.
    mainDelay.assign (2 * (size_t) mainLength, 0.0);
    writePosition = 0;

    allPasses.prepare ({ geometry.allPassLengths.begin(), geometry.allPassLengths.end() });
    combs.prepare (geometry.combs, design.smootherFrequency, sampleRate);
    inputHighPass.design (design.highPassFrequency, sampleRate);

    // Tone states, the on/off flag, the gate and the ramps start from rest, so nothing from a
    // previous rate carries over.
    toneStateA = toneStateB = 0.0;
    wasOn = false;
    gate.reset();
    // These impossible previous values make the first block flag all four tap parameters as
    // changed, unless a live value is exactly -1.
    previousLive = { -1.0f, -1.0f, -1.0f, -1.0f };
    preDelayChanged = dimChanged = heightChanged = diffChanged = false;

    ramps().reset();

    // The placeholder distances hold until applyTapUpdates copies the mapped ones in at an
    // accepted wrap.
    taps = design.placeholderTaps (geometry);
    // The table must be built before the reads, because the reads are derived from it.
    rebuildTapTable();
    rebuildTapReads();

    prepared = true;
    return true;
}

void EarlyLateReverb::clear()
{
    std::fill (mainDelay.begin(), mainDelay.end(), 0.0);
    allPasses.clear();
    combs.clear();
}

void EarlyLateReverb::reset()
{
    // Beyond clear(), this zeroes the comb filter state, the high-pass memory and both tone
    // states. Ramps, gate, tap reads and writePosition are left as they are.
    clear();
    combs.reset();
    inputHighPass.z1 = 0.0;
    toneStateA = toneStateB = 0.0;
}

void EarlyLateReverb::setDecayTargets (const GainSet& low, const GainSet& high, double allPass)
{
    // Only targets are set here; the current values move inside processBlock, between
    // rampSet.begin and rampSet.end.
    ramps().setCombTargets (low, high);
    allPassGain.target = allPass;
}

void EarlyLateReverb::setToneTargets (double pole, double cut)
{
    tonePole.target = pole;
    toneCut.target = cut;
}

void EarlyLateReverb::setMixTarget (double mix)
{
    mixGain.target = mix;
}

void EarlyLateReverb::rebuildTapTable()
{
    const int b = saturate (taps.tapBase);
    // Both side sets start tapSpread beyond the base, the base set starts at b, and the height set
    // starts at b plus the height offset.
    const int a = geometry.tapSpread + b;
    const int c = b + saturate (taps.heightOffset);

    for (int k = 0; k < tapCount; ++k)
    {
        std::array<int, 4> p { a, a, b, c };
        // Weights 1..k are added and weight 0 never is; each product is truncated toward zero. For
        // example, with b = 100 the base entry of tap 2 is 100 + trunc(50) + trunc(-33.3) = 117.
        for (int j = 1; j <= k; ++j)
        {
            const double w = tapWeights[(size_t) j];
            p[0] += (int) std::trunc (a * w);
            p[1] += (int) std::trunc (a * w);
            p[2] += (int) std::trunc (b * w);
            p[3] += (int) std::trunc (c * w);
        }
        tapTable[(size_t) k] = p;
    }
}

// Folds Dim and Diff into each tap's read distance and keeps every read inside
// the line, whatever the parameters were.
void EarlyLateReverb::rebuildTapReads()
{
    // Both are saturated and then widened, so the sums below cannot overflow before clampDistance.
    const long long dim = saturate (taps.dimOffset);
    const long long diffusion = saturate (taps.diffusionDelay);

    for (int k = 0; k < tapCount; ++k)
    {
        const auto& p = tapTable[(size_t) k];
        // Diffusion goes to the left side on even taps and to the right side on odd ones, so the
        // two sides differ even where the table's side entries are equal.
        const bool even = (k % 2) == 0;
        TapReads& r = tapReads[(size_t) k];
        // Offsets are stored negated, ready to use as now[offset]. A distance of 0 reads now[0],
        // the slot about to be written.
        r.left = -clampDistance (dim + p[0] + (even ? diffusion : 0), mainLength);
        r.right = -clampDistance (dim + p[1] + (even ? 0 : diffusion), mainLength);
        r.base = -clampDistance (dim + p[2], mainLength);
        r.height = -clampDistance (dim + p[3], mainLength);
    }

    // Kept positive here and negated where it is used, as now[-preDelayRead].
    preDelayRead = clampDistance (taps.preDelayLength, mainLength);

    // Recomputed on every rebuild. One offset above -4 anywhere rules out quad reads, and one
    // above -2 rules out pair reads as well.
    tapsPairable = tapsQuadable = true;
    for (const TapReads& r : tapReads)
        for (const std::ptrdiff_t offset : { r.left, r.right, r.base, r.height })
        {
            tapsPairable = tapsPairable && offset <= -2;
            tapsQuadable = tapsQuadable && offset <= -4;
        }
}

// Changes are only recorded here. Each parameter asks the gate for a change with its own number (1
// to 4), and the distances stay put until applyTapUpdates runs at a wrap. The float comparison is
// exact, so any change in value counts.
void EarlyLateReverb::detectTapChanges (const EarlyTapParameters& live)
{
    if (live.preDelay != previousLive.preDelay)
    {
        gate.requestChange (1);
        preDelayChanged = true;
    }
    if (live.dim != previousLive.dim)
    {
        gate.requestChange (2);
        dimChanged = true;
    }
    if (live.height != previousLive.height)
    {
        gate.requestChange (3);
        heightChanged = true;
    }
    if (live.diffusion != previousLive.diffusion)
    {
        gate.requestChange (4);
        diffChanged = true;
    }
}

// Every parameter changed since the rate was set is re-applied; repeating an
// unchanged one changes nothing.
void EarlyLateReverb::applyTapUpdates (const EarlyTapSettings& mapped)
{
    // PreDelay moves both the early-tap spacing and the late input's read distance.
    if (preDelayChanged)
    {
        taps.tapBase = mapped.tapBase;
        taps.preDelayLength = mapped.preDelayLength;
    }
    if (dimChanged)
        taps.dimOffset = mapped.dimOffset;
    if (heightChanged)
        taps.heightOffset = mapped.heightOffset;
    if (diffChanged)
        taps.diffusionDelay = mapped.diffusionDelay;

    // The diffusion delay is the only setting kept outside the table, so a change of Diff alone
    // rebuilds just the reads.
    if (preDelayChanged || dimChanged || heightChanged)
        rebuildTapTable();
    rebuildTapReads();
}

void EarlyLateReverb::process (const ReverbBlock& block, const EarlyTapParameters& live,
                               const EarlyTapSettings& mapped)
{
    // Before a successful prepare() the lines are unsized, so the input is passed straight
    // through.
    if (! prepared)
    {
        passThrough (block);
        return;
    }

    const bool finite = allFinite (block.in0, block.numSamples) && allFinite (block.in1, block.numSamples);
    const bool rampsRest = allPassGain.rests() && mixGain.rests() && toneCut.rests() && tonePole.rests();
    // One of four instantiations is chosen. The per-sample input guard is compiled in only when a
    // non-finite sample was found, and ramp values come from resting() only when all four ramps
    // report rest.
    if (finite && rampsRest)
        processBlock<false, true> (block, live, mapped);
    else if (finite)
        processBlock<false, false> (block, live, mapped);
    else if (rampsRest)
        processBlock<true, true> (block, live, mapped);
    else
        processBlock<true, false> (block, live, mapped);
}

template <bool mayHoldNonFinite, bool rampsRest>
void EarlyLateReverb::processBlock (const ReverbBlock& block, const EarlyTapParameters& live,
                                    const EarlyTapSettings& mapped)
{
    const int n = block.numSamples;
    const auto rampSet = ramps();
    rampSet.begin (n);

    // This compares against the previous block's live values, which are saved only after the loop.
    // It must run before gate.startBlock().
    detectTapChanges (live);
    gate.startBlock();

    const ReverbRateConstants& constants = geometry.rateConstants;
    const double scale = SilentChangeGate::fadeScale;
    std::array<double, numCombs> gl {}, gh {};
    // Steady comb gains are fetched once at t = 0; otherwise they are fetched per sample inside
    // the loop.
    const bool combGainsSteady = rampSet.combGainsSteady();
    if (combGainsSteady)
        rampSet.combGainsAt (0.0, gl, gh);

    // The loop works on combsNow, which is stored back into combs after the loop.
    DampedCombBank::Running combsNow (combs);
    const auto ramped = [] (const BlockRamp& ramp, double t) noexcept { return rampsRest ? ramp.resting() : ramp.at (t); };

    for (int i = 0; i < n;)
    {
        // Early reflections, of four or two samples at once where every tap
        // reads at least that many samples back and the line does not wrap in
        // between: the later samples' taps then read only what the earlier
        // ones leave alone, and each lane adds the same products in the same
        // order as one sample does.
        double earlyLeft[4], earlyRight[4];
        int count = 1;
        // The group never spans the wrap or the block end. With writePosition 23998 in a
        // 24000-sample line, the quad test fails, a pair is read, and the line wraps right after
        // it.
        if (tapsQuadable && i + 3 < n && writePosition + 3 < mainLength)
        {
            earlyQuad (mainDelay.data() + writePosition + mainLength, earlyLeft, earlyRight);
            count = 4;
        }
        else if (tapsPairable && i + 1 < n && writePosition + 1 < mainLength)
        {
            earlyPair (mainDelay.data() + writePosition + mainLength, earlyLeft, earlyRight);
            count = 2;
        }
        else
        {
            earlySample (mainDelay.data() + writePosition + mainLength, earlyLeft[0], earlyRight[0]);
        }

        for (int j = 0; j < count; ++j, ++i)
        {
            // Ramps are indexed by the sample's position in the block, so t still runs 0..n-1
            // inside a group.
            const double t = (double) i;
            const double x0 = guardedSample<mayHoldNonFinite> (block.in0[i]);
            const double x1 = guardedSample<mayHoldNonFinite> (block.in1[i]);
            const double earlyL = earlyLeft[j];
            const double earlyR = earlyRight[j];
            const double* const now = mainDelay.data() + writePosition + mainLength;

            // Late reverb.
            const double x = gate.isMuted() ? 0.0 : scale * gate.getCount() * now[-preDelayRead];
            const double a = allPasses.processUnbalanced (x, ramped (allPassGain, t));

            if (! combGainsSteady)
                rampSet.combGainsAt (t, gl, gh);
            double sumL = 0.0, sumR = 0.0;
            combsNow.process (a, constants.crossoverPole, gl.data(), gh.data(), sumL, sumR);

            // Input stage: high-passed mono into a two-branch tone network.
            const double mono = (x1 + x0) * 0.5;
            // Half of the high-passed mono feeds two one-pole branches, and each branch adds its
            // previous and current output. The second branch's sum enters with the design's sign
            // times the ramped Tone cut: Room subtracts it and Hall adds it.
            const double h = inputHighPass.process (mono) * 0.5;
            const double y1 = ramped (tonePole, t) * (toneStateA - h) + h;
            const double sumA = toneStateA + y1;
            toneStateA = y1;
            const double y2 = (toneStateB - h) * constants.toneCutPole + h;
            const double sumB = toneStateB + y2;
            toneStateB = y2;
            const double toned = sumA + (design.toneCutSign * ramped (toneCut, t)) * sumB;
            // Both copies are written, so reads at any offset from the second copy see this
            // sample.
            mainDelay[(size_t) writePosition] = toned;
            mainDelay[(size_t) (writePosition + mainLength)] = toned;

            // Tap reads change only here, at a wrap the gate accepts. Because groups end at the
            // wrap, the new reads apply from the next group on.
            if (++writePosition == mainLength)
            {
                if (gate.takeWrap())
                    applyTapUpdates (mapped);
                writePosition = 0;
            }

            // Output mix.
            const double m = ramped (mixGain, t);
            // With the design defaults of 0.2 and 0.5, the late sum is heard at 0.1 times the
            // ramped Mix.
            const double late = m * design.lateLevel * design.lateScale;
            double outL, outR;
            // While muted, the early reflections are dropped and the gate count is not advanced.
            // Otherwise they are scaled by Mix, the design's early level and the fade.
            if (gate.isMuted())
            {
                outL = block.direct * x0 + late * sumL;
                outR = block.direct * x1 + late * sumR;
            }
            else
            {
                const double e = m * design.earlyLevel * gate.getCount() * scale;
                outL = block.direct * x0 + e * earlyL + late * sumL;
                outR = block.direct * x1 + e * earlyR + late * sumR;
                gate.advance();
            }

            // A switch to off clears the lines at its first sample off; when
            // that is not the last sample of a group read together, the later
            // ones have read their taps already, but they are off too and
            // their early reflections go unheard.
            writeOnOffSample (block, i, x0, x1, outL, outR, wasOn, [this] { clear(); });
        }
    }

    previousLive = live;
    combsNow.store (combs);
    rampSet.end();
}

void EarlyLateReverb::earlySample (const double* now, double& earlyL, double& earlyR) const noexcept
{
    double l = 0.0, r = 0.0, e2 = 0.0, e3 = 0.0;
    for (int k = 0; k < tapCount; ++k)
    {
        const double w = tapWeights[(size_t) k];
        const TapReads& d = tapReads[(size_t) k];
        l += w * now[d.left];
        r += w * now[d.right];
        e2 += w * now[d.base];
        e3 += w * now[d.height];
    }
    // Each side takes 0.36 of its own taps plus 0.14 of the shared base and height sums. For
    // example, if all four sums are 1, each side gets 0.36 + 0.28 = 0.64.
    earlyL = 0.36 * l + 0.14 * (e3 + e2);
    earlyR = 0.36 * r + 0.14 * (e3 + e2);
}

void EarlyLateReverb::earlyQuad (const double* now, double* earlyL, double* earlyR) const noexcept
{
    // Two pairs side by side: samples 0 and 1 at `now`, 2 and 3 two further on.
    using Pair = double __attribute__ ((vector_size (16)));
    const auto at = [now] (std::ptrdiff_t offset) noexcept
    {
        Pair p;
        // memcpy reads the adjacent doubles now[offset] and now[offset + 1] into one vector
        // without assuming alignment.
        std::memcpy (&p, now + offset, sizeof p);
        return p;
    };

    Pair l {}, r {}, e2 {}, e3 {}, l2 {}, r2 {}, e22 {}, e32 {};
    for (int k = 0; k < tapCount; ++k)
    {
        const double weight = tapWeights[(size_t) k];
        const Pair w { weight, weight };
        const TapReads& d = tapReads[(size_t) k];
        l += w * at (d.left);
        // The +2 lane pair serves samples 2 and 3. Since every offset is at most -4, the farthest
        // lane reads now[offset + 3], which is at or before now[-1], a sample written before this
        // group.
        l2 += w * at (d.left + 2);
        r += w * at (d.right);
        r2 += w * at (d.right + 2);
        e2 += w * at (d.base);
        e22 += w * at (d.base + 2);
        e3 += w * at (d.height);
        e32 += w * at (d.height + 2);
    }
    const Pair shared = e3 + e2, shared2 = e32 + e22;
    // The same mix as earlySample, computed lane by lane.
    const Pair left = 0.36 * l + 0.14 * shared, left2 = 0.36 * l2 + 0.14 * shared2;
    const Pair right = 0.36 * r + 0.14 * shared, right2 = 0.36 * r2 + 0.14 * shared2;
    earlyL[0] = left[0];
    earlyL[1] = left[1];
    earlyL[2] = left2[0];
    earlyL[3] = left2[1];
    earlyR[0] = right[0];
    earlyR[1] = right[1];
    earlyR[2] = right2[0];
    earlyR[3] = right2[1];
}

void EarlyLateReverb::earlyPair (const double* now, double* earlyL, double* earlyR) const noexcept
{
    // Lane 0 is the sample at `now`, lane 1 the next one: one load reads a tap for both.
    using Pair = double __attribute__ ((vector_size (16)));
    const auto at = [now] (std::ptrdiff_t offset) noexcept
    {
        Pair p;
        std::memcpy (&p, now + offset, sizeof p);
        return p;
    };

    Pair l {}, r {}, e2 {}, e3 {};
    for (int k = 0; k < tapCount; ++k)
    {
        const double weight = tapWeights[(size_t) k];
        const Pair w { weight, weight };
        const TapReads& d = tapReads[(size_t) k];
        // Since every offset is at most -2, lane 1 reads now[offset + 1], which is at or before
        // now[-1], a sample written before the pair.
        l += w * at (d.left);
        r += w * at (d.right);
        e2 += w * at (d.base);
        e3 += w * at (d.height);
    }
    const Pair shared = e3 + e2;
    const Pair left = 0.36 * l + 0.14 * shared;
    const Pair right = 0.36 * r + 0.14 * shared;
    earlyL[0] = left[0];
    earlyL[1] = left[1];
    earlyR[0] = right[0];
    earlyR[1] = right[1];
}

} // namespace corvela::reverb
