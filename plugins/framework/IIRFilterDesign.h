#pragma once

#include <cstdint>

/** What a filter is designed from. The design corrects a zero or negative
    Q or frequency, and a frequency above half the rate, in place. */
struct IIRFilterDesign
{
    int32_t type = 0;               // an IIRFilter::Type; only the low 16 bits count
    double frequency = 1000.0;      // Hz: corner, centre or -3 dB point
    double secondFrequency = 0.0;   // Hz: lower edge of the band types
    double thirdFrequency = 0.0;    // Hz: upper edge of the band types
    double q = 1.0;
    double gain = 0.0;              // dB, for the peaking and shelving types
    double sampleRate = 44100.0;
};
