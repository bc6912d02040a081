#pragma once

#include <cmath>

// The two first-order filters every reverb runs per sample. They use the same
// bilinear designs and arithmetic as the framework's IIRFilter types 1 and 13,
// kept inline here so the network's sample loop stays free of calls.

namespace corvela::reverb
{

// Keeps a design frequency where the bilinear transform is defined.
inline double correctedFrequency (double frequency, double sampleRate)
{
    if (frequency <= 0.0)
        frequency = 20.0;
    if (! (sampleRate * 0.5 >= frequency))
        frequency = sampleRate * 0.5;
    return frequency;
}

// First-order high-pass, -3 dB at the design frequency (transposed direct form II).
struct FirstOrderHighPass
{
    double b0 = 0.0, b1 = 0.0, feedback1 = 0.0, z1 = 0.0;

    void design (double frequency, double sampleRate)
    {
        const double pi = 3.141592653589793;
        frequency = correctedFrequency (frequency, sampleRate);
        const double k = std::tan (pi * frequency * (1.0 / sampleRate));
        const double t = 1.0 / (k + 1.0);
        b0 = t;
        b1 = -t;
        feedback1 = -(k - 1.0) * t;
        z1 = 0.0;
    }

    double process (double x)
    {
        const double y = b0 * x + z1;
        z1 = feedback1 * y + b1 * x;
        return y;
    }
};

// One-pole low-pass whose -3 dB point is the design frequency.
struct OnePoleSmoother
{
    double pole = 0.0, inputWeight = 0.0, state = 0.0;

    void design (double frequency, double sampleRate)
    {
        const double pi = 3.141592653589793;
        frequency = correctedFrequency (frequency, sampleRate);
        const double c = std::cos (pi * 2.0 * frequency * (1.0 / sampleRate));
        const double g = 0.5011872337; // -3 dB as a power ratio
        // The smaller root of (1 - g) p^2 - 2 (1 - g c) p + (1 - g) = 0.
        pole = ((c * g - 1.0) + std::sqrt (((c + 1.0) * g - 2.0) * ((c - 1.0) * g))) * -2.0047602378295424;
        inputWeight = 1.0 - pole;
        state = 0.0;
    }

    double process (double x)
    {
        state = inputWeight * x + pole * state;
        return state;
    }
};

} // namespace corvela::reverb
