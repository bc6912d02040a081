#pragma once

#include "framework/OnOffFader.h"

#include <memory>
#include <vector>

/**
    The On/Off fade of the limiter and the compressor: an OnOffFader with its
    per-block gains, and the shortcut for a fader at rest on "on", which needs
    neither gains nor states (the processors take nulls for that).

    prepare runs in setSampleRate; process once per block on the audio
    thread, where it allocates only for a block longer than any before.
*/
class DynamicsFade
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

    /** The fade of the next n samples for the live On/Off value. */
    Block process (float onOff, int n);

private:
    std::unique_ptr<OnOffFader> fader;
    std::vector<double> gains;
    bool syncPending = true;
};
