#pragma once

#include <vector>

// A series of all-pass sections that diffuse a reverb's input before the combs.
// Each section reads the entry written length - 1 samples ago.
//
// prepare() allocates (never on the audio thread); the rest does not.

namespace corvela::reverb
{

class AllPassChain final
{
public:
    // Lengths below 2 are raised to 2.
    void prepare (const std::vector<int>& lengths);

    // Silences the delay lines; positions stay.
    void clear();

    // Room and Hall's sections: the input passes at g and the delayed signal
    // at unity, so the response is not flat. That colour is part of their sound.
    double processUnbalanced (double x, double g)
    {
        for (Section& s : sections)
        {
            const int next = (s.position + 1 == s.length) ? 0 : s.position + 1;
            const double r = s.line[next];
            const double y = g * x + r;
            s.line[s.position] = x - g * r;
            s.position = next;
            x = y;
        }
        return x;
    }

    // Plate's sections: true Schroeder all-passes.
    double processSchroeder (double x, double g)
    {
        for (Section& s : sections)
        {
            const int next = (s.position + 1 == s.length) ? 0 : s.position + 1;
            const double r = s.line[next];
            const double w = g * r + x;
            s.line[s.position] = w;
            s.position = next;
            x = r - g * w;
        }
        return x;
    }

private:
    struct Section
    {
        double* line = nullptr;
        int length = 0;
        int position = 0;
    };

    std::vector<double> storage;
    std::vector<Section> sections;
};

} // namespace corvela::reverb
