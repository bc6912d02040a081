#pragma once

// One block handed to a reverb network: stereo in and out (the same buffers may
// be passed for both), the dry gain, and the On/Off fade of the block.

namespace corvela::reverb
{

struct ReverbBlock
{
    const double* in0 = nullptr;
    const double* in1 = nullptr;
    double* out0 = nullptr;
    double* out1 = nullptr;
    int numSamples = 0;

    double direct = 1.0;

    // Per sample: the fade gain, and 1 where the "on" state is in force; both
    // null for a fade at rest on "on" (every gain 1, every sample on).
    const double* faderGains = nullptr;
    const float* effectiveOn = nullptr;

    // A block of `length` stereo frames from the effect's channel arrays.
    static ReverbBlock of (double* const* inputs, double* const* outputs, int length, double direct,
                           const double* faderGains, const float* effectiveOn)
    {
        return { inputs[0], inputs[1], outputs[0], outputs[1], length, direct, faderGains, effectiveOn };
    }
};

} // namespace corvela::reverb
