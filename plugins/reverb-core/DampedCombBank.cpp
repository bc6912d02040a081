/*
 * Sizes each comb's line and zeroes its state for a geometry and rate. clear zeroes only the
 * lines. reset also zeroes the band and smoother states.
 */
#include "DampedCombBank.h"

#include <algorithm>

namespace corvela::reverb
{

void DampedCombBank::prepare (const Geometry& geometry, double smootherFrequency, double sampleRate)
{
    for (int k = 0; k < numCombs; ++k)
    {
        Comb& comb = combs[(size_t) k];
        comb.length = std::max (2, geometry.lengths[(size_t) k]);
        comb.buffer.assign ((size_t) comb.length, 0.0);
        comb.position = 0;
        // A tap of length reads the entry being overwritten: wrapBack (w - length, length) gives
        // w.
        comb.tapLeft = std::clamp (geometry.tapsLeft[(size_t) k], 0, comb.length);
        comb.tapRight = std::clamp (geometry.tapsRight[(size_t) k], 0, comb.length);
        comb.lowState = 0.0;
        comb.highState = 0.0;
        comb.smoother.design (smootherFrequency, sampleRate);
    }
}

void DampedCombBank::clear()
{
    for (Comb& comb : combs)
        std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0);
}

void DampedCombBank::reset()
{
    clear();
    for (Comb& comb : combs)
    {
        comb.lowState = 0.0;
        comb.highState = 0.0;
        // Unlike clear, reset also empties the smoother.
        comb.smoother.state = 0.0;
    }
}

} // namespace corvela::reverb
