#pragma once

#include "ReverbFilters.h"

#include <array>
#include <vector>

// The five parallel combs that make a reverb's late tail. Each comb splits its
// feedback into a low and a high band with their own gains, so the two bands
// decay at their own rates, smooths it and subtracts it from the comb input;
// each comb is read at one output tap per side.
//
// prepare() allocates (never on the audio thread); process() and clear() do not.

namespace corvela::reverb
{

class DampedCombBank final
{
public:
    static constexpr int numCombs = 5;

    struct Geometry
    {
        std::array<int, numCombs> lengths {};
        std::array<int, numCombs> tapsLeft {};
        std::array<int, numCombs> tapsRight {};
    };

    // Lengths of at least 2 and taps within 0..length are required.
    void prepare (const Geometry& geometry, double smootherFrequency, double sampleRate);

    // Silences the delay lines; positions and filter states stay.
    void clear();

    // Silences the delay lines and the filter states.
    void reset();

    // One sample: feeds `input` to every comb and adds the combs' tap readings
    // to the two sums (which the caller starts at 0).
    void process (double input, double crossoverPole, const double* lowGains, const double* highGains,
                  double& sumLeft, double& sumRight)
    {
        for (int k = 0; k < numCombs; ++k)
        {
            Comb& comb = combs[(size_t) k];
            double* const line = comb.buffer.data();
            const int w = comb.position;
            const int next = (w + 1 == comb.length) ? 0 : w + 1;

            sumLeft += line[wrapBack (w - comb.tapLeft, comb.length)];
            sumRight += line[wrapBack (w - comb.tapRight, comb.length)];

            // The oldest entry, written length - 1 samples ago.
            const double y = 0.5 * line[next];
            const double newLow = (comb.lowState - y) * crossoverPole + y;
            const double newHigh = (y + comb.highState) * crossoverPole + y;
            const double v = lowGains[k] * (newLow + comb.lowState) + highGains[k] * (newHigh - comb.highState);
            comb.lowState = newLow;
            comb.highState = newHigh;

            line[w] = input - comb.smoother.process (v);
            comb.position = next;
        }
    }

private:
    static int wrapBack (int index, int length) { return index < 0 ? index + length : index; }

    struct Comb
    {
        std::vector<double> buffer;
        int length = 0;
        int position = 0;
        int tapLeft = 0;
        int tapRight = 0;
        double lowState = 0.0;
        double highState = 0.0;
        OnePoleSmoother smoother;
    };

    std::array<Comb, numCombs> combs;
};

} // namespace corvela::reverb
