#pragma once

#include "framework/RangeCurve.h"

#include <array>
#include <cstddef>
#include <memory>

// How a reverb's Decay sets its network: a low-band and a high-band feedback
// gain for each of the five combs, and the all-pass gain, each a curve of the
// Decay value. Built with the rate's other curves; at() allocates nothing.
class DecayCurves final
{
public:
    static constexpr size_t numCombs = 5;
    using Polynomial = std::array<float, 6>;    // highest power first
    using CombPolynomials = std::array<Polynomial, numCombs>;

    struct Gains
    {
        std::array<double, numCombs> low {}, high {};
        double allPass = 0.0;
    };

    DecayCurves (const CombPolynomials& lowGains, const CombPolynomials& highGains,
                 std::unique_ptr<RangeCurve> allPassGain)
        : allPass (std::move (allPassGain))
    {
        for (size_t k = 0; k < numCombs; ++k)
        {
            low[k] = std::make_unique<RangeCurve> (lowGains[k].data(), (int32_t) lowGains[k].size());
            high[k] = std::make_unique<RangeCurve> (highGains[k].data(), (int32_t) highGains[k].size());
        }
    }

    Gains at (float decay) const noexcept
    {
        Gains g;
        for (size_t k = 0; k < numCombs; ++k)
        {
            g.low[k] = low[k]->map (decay);
            g.high[k] = high[k]->map (decay);
        }
        g.allPass = allPass->map (decay);
        return g;
    }

private:
    std::array<std::unique_ptr<RangeCurve>, numCombs> low, high;
    std::unique_ptr<RangeCurve> allPass;
};

// Each reverb's own curves (room/RoomDecay.cpp, hall/HallDecay.cpp,
// plate/PlateDecay.cpp).
std::unique_ptr<DecayCurves> makeRoomDecayCurves();
std::unique_ptr<DecayCurves> makeHallDecayCurves();
std::unique_ptr<DecayCurves> makePlateDecayCurves();
