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

    // The bank for the length of one block, its positions and filter states
    // in locals, so that the sample loop's stores into the lines and into the
    // caller's outputs cannot make them be read back from memory each sample;
    // store() hands them back at the block's end. The lines stay the bank's:
    // a clear() during the block is seen at once.
    //
    // process() is one sample: it feeds `input` to every comb and adds the
    // combs' tap readings to the two sums (which the caller starts at 0).
    class Running
    {
    public:
        explicit Running (const DampedCombBank& bank) noexcept
        {
            for (int k = 0; k < numCombs; ++k)
            {
                const Comb& comb = bank.combs[(size_t) k];
                lines[k] = const_cast<double*> (comb.buffer.data());
                lengths[k] = comb.length;
                positions[k] = comb.position;
                tapsLeft[k] = comb.tapLeft;
                tapsRight[k] = comb.tapRight;
                lowStates[k] = comb.lowState;
                highStates[k] = comb.highState;
                smoothers[k] = comb.smoother;
            }
        }

        void store (DampedCombBank& bank) const noexcept
        {
            for (int k = 0; k < numCombs; ++k)
            {
                Comb& comb = bank.combs[(size_t) k];
                comb.position = positions[k];
                comb.lowState = lowStates[k];
                comb.highState = highStates[k];
                comb.smoother.state = smoothers[k].state;
            }
        }

        void process (double input, double crossoverPole, const double* lowGains, const double* highGains,
                      double& sumLeft, double& sumRight) noexcept
        {
            for (int k = 0; k < numCombs; ++k)
            {
                double* const line = lines[k];
                const int length = lengths[k];
                const int w = positions[k];
                const int next = (w + 1 == length) ? 0 : w + 1;

                sumLeft += line[wrapBack (w - tapsLeft[k], length)];
                sumRight += line[wrapBack (w - tapsRight[k], length)];

                const double y = 0.5 * line[next];
                const double low = lowStates[k], high = highStates[k];
                const double newLow = (low - y) * crossoverPole + y;
                const double newHigh = (y + high) * crossoverPole + y;
                const double v = lowGains[k] * (newLow + low) + highGains[k] * (newHigh - high);
                lowStates[k] = newLow;
                highStates[k] = newHigh;

                line[w] = input - smoothers[k].process (v);
                positions[k] = next;
            }
        }

    private:
        double* lines[numCombs];
        int lengths[numCombs], positions[numCombs], tapsLeft[numCombs], tapsRight[numCombs];
        double lowStates[numCombs], highStates[numCombs];
        OnePoleSmoother smoothers[numCombs];
    };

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
