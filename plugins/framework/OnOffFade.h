#pragma once

#include "framework/OnOffFader.h"

#include <algorithm>
#include <memory>
#include <vector>

/**
    An effect's On/Off fade: the OnOffFader with its per-sample gains, made
    with the rate, synchronised with the live On/Off value on the first block,
    and sized so that no block allocates.

    Blocks longer than capacity() are the effect's to cut into slices (see
    forEachSlice): the audio thread never grows the buffers. reserve() follows
    the host's announced block size on the host's thread.

    Threads: prepare and reserve run under the effect's lock while no block is
    processed; process and processUnlessSteadyOn on the processing thread.
*/
class OnOffFade
{
public:
    struct Block
    {
        const double* gains;         // null: every gain 1
        const float* effectiveOn;    // null: every frame on
    };

    /** A new fader at the rate, starting from the live On/Off value. */
    void prepare (double rate, float onOff);

    /** False until the first prepare: the effect has no rate yet. */
    bool isPrepared() const noexcept    { return fader != nullptr; }

    /** Makes room for blocks of up to length samples (never shrinks). */
    void reserve (int length);

    /** The longest block process takes. */
    int capacity() const noexcept       { return (int) gains.size(); }

    /** The fade of the next n (at most capacity()) samples for the live value. */
    Block process (float onOff, int n) noexcept;

    /** As process, but a fader at rest on "on" gives nulls (every gain 1,
        every frame on), which processors that test for them need not apply. */
    Block processUnlessSteadyOn (float onOff, int n) noexcept;

private:
    void synchroniseOnFirstBlock (float onOff) noexcept;

    std::unique_ptr<OnOffFader> fader;
    std::vector<double> gains;
    bool syncPending = true;
};

/** Calls process (inputs, outputs, length) for consecutive slices of at most
    maxSlice frames of a block of n frames, with the channel pointers moved
    on. At most two inputs and two outputs per call (our effects' buses). */
template <int numInputs, int numOutputs, class Process>
void forEachSlice (double** inputs, double** outputs, int n, int maxSlice, Process&& process)
{
    static_assert (numInputs <= 2 && numOutputs <= 2);
    if (n <= maxSlice)
    {
        process (inputs, outputs, n);
        return;
    }

    for (int start = 0; start < n; start += maxSlice)
    {
        double* in[2] {};
        double* out[2] {};
        for (int c = 0; c < numInputs; ++c)
            in[c] = inputs[c] + start;
        for (int c = 0; c < numOutputs; ++c)
            out[c] = outputs[c] + start;
        process (in, out, std::min (maxSlice, n - start));
    }
}
