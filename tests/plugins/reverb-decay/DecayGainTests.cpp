/*
 * Checks the decay curves of the Room, Hall and Plate voicings against a table of stated gains.
 * Each row names a voicing, its factory and a Decay setting, and gives five low-band comb gains,
 * five high-band comb gains and one all-pass gain. The single test builds curves from each row's
 * factory and evaluates them at the row's Decay. It then compares all eleven values within that
 * row's tolerance.
 */
#include "reverb-effect/DecayCurves.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
using Five = std::array<double, 5>;

struct DecayCase
{
    const char* reverb;
    // Called once per row; the object it returns is used for that row's evaluation only.
    std::unique_ptr<DecayCurves> (*make)();
    float decay;
    // One gain per comb, where index k pairs with comb k of the returned Gains.
    Five low, high;
    double allPass;
    double tolerance;    // half a unit of the last digit the values are known to
};

// The voicings' stated values: Room's bands decay alike, Hall's high band
// faster than its low band, Plate's slower.
const DecayCase cases[] = {
    { "Room", makeRoomDecayCurves, 0.19f,
      { 0.507614, 0.460167, 0.395569, 0.378126, 0.337242 },
      { 0.507614, 0.460167, 0.395569, 0.378126, 0.337242 }, 0.412864, 5e-7 },
    { "Room", makeRoomDecayCurves, 1.0f,
      { 0.8563, 0.8368, 0.8072, 0.7987, 0.7776 },
      { 0.8563, 0.8368, 0.8072, 0.7987, 0.7776 }, 0.5964, 5e-5 },
    { "Hall", makeHallDecayCurves, 0.0f,
      { 0.4652, 0.4073, 0.3526, 0.3204, 0.2872 },
      { 0.3838, 0.325, 0.2712, 0.2406, 0.2097 }, 0.562370777130127, 5e-5 },
    { "Hall", makeHallDecayCurves, 0.5f,
      { 0.789106, 0.757634, 0.724919, 0.703953, 0.680866 },
      { 0.743925, 0.707038, 0.669031, 0.645075, 0.618675 }, 0.6491609811782837, 5e-7 },
    { "Hall", makeHallDecayCurves, 1.0f,
      { 0.8703, 0.8496, 0.8277, 0.8132, 0.7972 },
      { 0.8404, 0.8153, 0.7889, 0.772, 0.753 }, 0.6515012383460999, 5e-5 },
    { "Plate", makePlateDecayCurves, 0.0f,
      { 0.5254, 0.4366, 0.3885, 0.324, 0.3069 },
      { 0.7257, 0.6622, 0.6251, 0.5717, 0.5567 }, 0.5789, 5e-5 },
    { "Plate", makePlateDecayCurves, 0.7f,
      { 0.91626, 0.89325, 0.87865, 0.85696, 0.85065 },
      { 0.95776, 0.94594, 0.93822, 0.92702, 0.92352 }, 0.69709, 5e-6 },
    { "Plate", makePlateDecayCurves, 1.0f,
      { 0.9397, 0.9227, 0.9107, 0.8946, 0.8897 },
      { 0.9701, 0.9617, 0.9554, 0.9476, 0.945 }, 0.7019, 5e-5 },
};
} // namespace

TEST (DecayCurves, GainsAtTheStatedDecayValues)
{
    for (const DecayCase& c : cases)
    {
        // Eight rows share one test, so every failure inside the loop is labelled with its voicing
        // and Decay.
        SCOPED_TRACE (std::string (c.reverb) + " at Decay " + std::to_string (c.decay));
        // The curves object is a temporary that exists only for this call; gains is a value of its
        // own.
        const DecayCurves::Gains gains = c.make()->at (c.decay);
        for (size_t k = 0; k < 5; ++k)
        {
            // Rows stated to four decimals carry 5e-5 and rows stated to six carry 5e-7. For
            // example, Room's 0.507614 at Decay 0.19 passes anywhere from 0.5076135 to 0.5076145.
            EXPECT_NEAR (gains.low[k], c.low[k], c.tolerance) << "low comb " << k;
            EXPECT_NEAR (gains.high[k], c.high[k], c.tolerance) << "high comb " << k;
        }
        EXPECT_NEAR (gains.allPass, c.allPass, c.tolerance);
    }
}
