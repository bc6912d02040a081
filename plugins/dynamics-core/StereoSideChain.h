#pragma once

#include "Double2.h"
#include "SideChain.h"
#include "framework/SampleGuard.h"

#include <cfloat>

// Both channels' detectors for the length of one block, their states side by
// side: each step of the detector is one instruction for the two channels
// instead of two, and every state stays in a register. Made from the two
// SideChains at the start of a block; store() hands the states back at its end.
//
// The filters and the gain computer run in separate passes over a stretch of
// frames (the detector does not depend on the gain): the gain computer's
// branches and pow calls then never force the filter states out of registers.
//
// Thread contract: lives on the stack of one process call.
class StereoSideChain final
{
public:
    // The gain computer's per-channel state, kept apart from the vectors
    // because each channel takes its own branch.
    struct GainState
    {
        bool active;
        double gain;
        double releaseCount;
        double attackCount;
        double gainDecay;

        double idleGain() const noexcept { return gain > 1.0 ? gain * gainDecay : 1.0; }
    };

    StereoSideChain (const SideChain& left, const SideChain& right) noexcept
        : lowShelf (left.lowShelf, right.lowShelf),
          highShelf (left.highShelf, right.highShelf),
          envelopeSmoother (left.envelopeSmoother, right.envelopeSmoother),
          gainSmoother (left.gainSmoother, right.gainSmoother),
          peak { left.peak, right.peak },
          peakDecay { left.peakDecay, right.peakDecay },
          gainStates { stateOf (left), stateOf (right) }
    {
    }

    void store (SideChain& left, SideChain& right) const noexcept
    {
        lowShelf.store (left.lowShelf, right.lowShelf);
        highShelf.store (left.highShelf, right.highShelf);
        envelopeSmoother.store (left.envelopeSmoother, right.envelopeSmoother);
        gainSmoother.store (left.gainSmoother, right.gainSmoother);
        left.peak = peak[0];
        right.peak = peak[1];
        storeState (gainStates[0], left);
        storeState (gainStates[1], right);
    }

    // SideChain::detect for both channels over frames [0, n): envelopes[i]
    // gets the envelopes of left[i] and right[i]. Always inlined: the
    // limiter compiles its signal path for two instruction sets, and each
    // copy takes this loop into its own.
    __attribute__ ((always_inline))
    void detect (const double* left, const double* right, Double2* envelopes, int n) noexcept
    {
        // A local copy, so that the stores to envelopes cannot alias the
        // states and every state stays in a register for the whole loop.
        Detector detection = detector();
        if (detection.filtersFinite())
        {
            const Detector before = detection;
            for (int i = 0; i < n; ++i)
                envelopes[i] = detection.nextWhileFinite (left[i], right[i]);
            if (detection.filtersFinite())
            {
                setDetector (detection);
                return;
            }
            detection = before;
        }
        for (int i = 0; i < n; ++i)
            envelopes[i] = detection.next (left[i], right[i]);
        setDetector (detection);
    }

    // The detector's states, for a processor that runs it one frame at a
    // time in a loop of its own (Detector::next), and hands them back after.
    struct Detector;
    Detector detector() const noexcept;
    void setDetector (const Detector& detection) noexcept;

    // IIRFilter::processSample of the one-pole smoother form.
    struct Smoother
    {
        Double2 weight, pole, z1;

        Smoother (const IIRFilter& l, const IIRFilter& r) noexcept
            : weight { l.feedback1, r.feedback1 }, pole { l.b0, r.b0 }, z1 { l.z1, r.z1 }
        {
        }

        Double2 process (Double2 x) noexcept
        {
            z1 = weight * x + pole * z1;
            return z1;
        }

        void store (IIRFilter& l, IIRFilter& r) const noexcept
        {
            l.z1 = z1[0];
            r.z1 = z1[1];
        }
    };

    // SideChain::smoothGain for both channels: the processors copy the gain
    // smoother into a local for their output loop and hand it back after.
    Smoother gainSmootherState() const noexcept { return gainSmoother; }
    void setGainSmootherState (const Smoother& smoother) noexcept { gainSmoother = smoother; }

    GainState& gainState (int channel) noexcept { return gainStates[channel]; }

private:
    // IIRFilter::processSample of the shelves' first-order form, with the
    // same results as far as the detector can see. The shelves' feedback2 and
    // b2 are zero, so z2 only ever holds a zero or a NaN (zero times an
    // infinity), and any sign a zero takes is removed by the detector's fabs.
    // Hence z2 is added to b1 * x before feedback1 * y rather than after, which
    // takes one addition off the recursion's critical path, and b2 * x is left
    // out of z2: a non-finite x always makes y non-finite (b0 is positive), so
    // feedback2 * y alone is NaN exactly when the full sum would be.
    struct Recursive
    {
        Double2 b0, b1, feedback1, feedback2, z1, z2;

        Recursive (const IIRFilter& l, const IIRFilter& r) noexcept
            : b0 { l.b0, r.b0 }, b1 { l.b1, r.b1 },
              feedback1 { l.feedback1, r.feedback1 }, feedback2 { l.feedback2, r.feedback2 },
              z1 { l.z1, r.z1 }, z2 { l.z2, r.z2 }
        {
        }

        Double2 process (Double2 x) noexcept
        {
            const Double2 y = b0 * x + z1;
            z1 = feedback1 * y + (b1 * x + z2);
            z2 = feedback2 * y;
            return y;
        }

        // process() while every input and output is finite: z2 then only
        // ever holds a zero, which changes no sum but the sign of a zero, so
        // it is neither added nor updated. A non-finite input or output
        // leaves z1 non-finite (f1 * y or b1 * x is an infinity or a NaN, and
        // so is every later y and z1), which Detector::filtersFinite sees at
        // the end of the stretch.
        Double2 processWhileFinite (Double2 x) noexcept
        {
            const Double2 y = b0 * x + z1;
            z1 = feedback1 * y + b1 * x;
            return y;
        }

        bool finite() const noexcept { return allLanesFinite (z1) && allLanesFinite (z2); }

        void store (IIRFilter& l, IIRFilter& r) const noexcept
        {
            l.z1 = z1[0]; r.z1 = z1[1];
            l.z2 = z2[0]; r.z2 = z2[1];
        }
    };

public:
    struct Detector
    {
        Recursive low, high;
        Smoother smoother;
        Double2 follower, decay;

        // The envelopes of the next frame. Without mayHoldNonFinite the
        // caller has seen that no sample is a NaN or an infinity.
        template <bool mayHoldNonFinite = true>
        Double2 next (double left, double right) noexcept
        {
            const Double2 x { left, right };
            // A non-finite sample is ignored, as in SideChain::detect.
            const Double2 weighted = mayHoldNonFinite ? Lanes::select (Lanes::abs (x) <= DBL_MAX, x, Double2 {}) : x;
            const Double2 a = Lanes::abs (high.process (low.process (weighted)));
            follower = Lanes::select (follower > a, follower * decay, a);
            return smoother.process (follower);
        }

        // next() without the guard against non-finite samples and without
        // the shelves' z2. Exact as long as filtersFinite() holds before and
        // after a stretch of these steps; where it fails after, the caller
        // takes the stretch again with next() from the states before it.
        Double2 nextWhileFinite (double left, double right) noexcept
        {
            const Double2 x { left, right };
            const Double2 a = Lanes::abs (high.processWhileFinite (low.processWhileFinite (x)));
            follower = Lanes::select (follower > a, follower * decay, a);
            return smoother.process (follower);
        }

        // Whether both shelves hold finite states: false from the first
        // non-finite sample or overflow on, until the next prepare.
        bool filtersFinite() const noexcept { return low.finite() && high.finite(); }
    };

private:
    static bool allLanesFinite (Double2 v) noexcept
    {
        return _mm_movemask_pd ((__m128d) (Lanes::abs (v) <= DBL_MAX)) == 3;
    }

    static GainState stateOf (const SideChain& s) noexcept
    {
        return { s.active, s.gain, s.releaseCount, s.attackCount, s.gainDecay };
    }

    static void storeState (const GainState& state, SideChain& s) noexcept
    {
        s.active = state.active;
        s.gain = state.gain;
        s.releaseCount = state.releaseCount;
        s.attackCount = state.attackCount;
    }

    Recursive lowShelf, highShelf;
    Smoother envelopeSmoother, gainSmoother;
    Double2 peak, peakDecay;
    GainState gainStates[2];
};

inline StereoSideChain::Detector StereoSideChain::detector() const noexcept
{
    return { lowShelf, highShelf, envelopeSmoother, peak, peakDecay };
}

inline void StereoSideChain::setDetector (const Detector& detection) noexcept
{
    lowShelf = detection.low;
    highShelf = detection.high;
    envelopeSmoother = detection.smoother;
    peak = detection.follower;
}
