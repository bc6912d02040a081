#pragma once

/**
    A derived quantity moved linearly across one block, from the value reached
    at the end of the previous block to its new target: at sample i it is
    start + i * step, so the last sample of a block of two or more lands on
    the target and a one-sample block keeps the previous value.
*/
struct BlockRamp
{
    double start = 0.0;
    double step = 0.0;

    static BlockRamp across (double previous, double target, int n) noexcept
    {
        return { previous, n >= 2 ? (target - previous) / (double) (n - 1) : 0.0 };
    }

    double at (int i) const noexcept     { return start + (double) i * step; }
};
