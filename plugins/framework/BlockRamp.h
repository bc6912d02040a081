#pragma once

#include <cmath>

/**
    A value that moves in a straight line across each block from the last
    block's target to the new one, so that a parameter change never steps in
    the middle of the sound. begin takes 1 / (n - 1) for a block of n (0 for a
    block of one sample, which keeps the previous value); the block's last
    sample lands on the target and end makes it the next block's start.
*/
struct BlockRamp
{
    double previous = 0.0, target = 0.0, step = 0.0;

    void begin (double stepScale) noexcept  { step = (target - previous) * stepScale; }
    double at (double t) const noexcept     { return previous + t * step; }
    void end() noexcept                     { previous = target; }

    /** The target is where the ramp stands: every sample's at (t) is then
        previous + t * 0, which is previous + 0, so a block may compute it once. */
    bool rests() const noexcept             { return target == previous && std::isfinite (previous); }
    double resting() const noexcept         { return previous + 0.0; }
};
