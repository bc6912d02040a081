/*
 * Pins the integer delay lengths, tap positions and filter poles that the room, hall and plate
 * designs derive for 44.1, 48 and 96 kHz. Every field of the computed geometry is compared against
 * tables of expected values. Rate-dependent constants must be picked from the rate truncated to an
 * integer. The high-pass and one-pole smoother designs must give fixed coefficients, with the
 * smoother 3 dB down at its design frequency.
 */
#include "EarlyLateReverbDesign.h"
#include "PlateReverbNetwork.h"
#include "ReverbFilters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace corvela::reverb;

namespace
{
using Five = std::array<int, 5>;

struct EarlyLateRow
{
    const char* name;
    // Returns the shared design whose geometryAt is evaluated for the row's rate.
    const EarlyLateReverbDesign& (*design)();
    double rate;
    int mainLength, tapBaseMax, tapBaseMin, dimRange, heightMin, heightMax, diffusionMax, preDelayMin, preDelayMax,
        tapSpread;
    Five combs, left, right;
    std::array<int, 3> allPasses;
    // Only the three pole fields of these constants are compared.
    ReverbRateConstants constants;
};

// mainLength is half a second at each rate. Lengths follow the 44.1 kHz ones scaled and cut down,
// e.g. Room comb 0: 1985 * 48000 / 44100 = 2160.5, giving 2160. The 48 kHz rows have their own
// poles, while 44.1 and 96 kHz share theirs.
const EarlyLateRow earlyLateRows[] = {
    { "Room", roomDesign, 44100.0, 22050, 1764, 2, 1764, 10, 882, 1323, 88, 2205, 573,
      { 1985, 2261, 2687, 2815, 3135 }, { 601, 732, 1117, 1373, 1565 }, { 601, 732, 762, 1161, 1435 },
      { 1127, 875, 708 }, { 0.892, 0.965, 0.972 } },
    { "Room", roomDesign, 48000.0, 24000, 1920, 2, 1920, 10, 960, 1440, 96, 2400, 624,
      { 2160, 2461, 2925, 3064, 3412 }, { 655, 796, 1216, 1495, 1703 }, { 655, 796, 829, 1263, 1562 },
      { 1226, 952, 770 }, { 0.9, 0.968, 0.974 } },
    { "Room", roomDesign, 96000.0, 48000, 3840, 4, 3840, 21, 1920, 2880, 192, 4800, 1248,
      { 4321, 4922, 5850, 6128, 6825 }, { 1310, 1593, 2433, 2990, 3407 }, { 1310, 1593, 1659, 2527, 3124 },
      { 2453, 1905, 1541 }, { 0.892, 0.965, 0.972 } },
    { "Hall", hallDesign, 44100.0, 22050, 2646, 4, 1764, 20, 1764, 1323, 463, 3991, 2293,
      { 4901, 5748, 6667, 7274, 7971 }, { 4, 220, 749, 1102, 1852 }, { 4, 220, 1617, 3128, 4003 },
      { 1560, 1189, 980 }, { 0.914, 0.965, 0.972 } },
    { "Hall", hallDesign, 48000.0, 24000, 2880, 4, 1920, 21, 1920, 1440, 504, 4344, 2496,
      { 5334, 6256, 7256, 7917, 8676 }, { 5, 240, 816, 1200, 2016 }, { 5, 240, 1760, 3405, 4357 },
      { 1698, 1294, 1067 }, { 0.921, 0.968, 0.974 } },
    { "Hall", hallDesign, 96000.0, 48000, 5760, 8, 3840, 43, 3840, 2880, 1008, 8688, 4992,
      { 10669, 12513, 14513, 15835, 17352 }, { 10, 480, 1632, 2400, 4032 }, { 10, 480, 3521, 6811, 8715 },
      { 3397, 2589, 2134 }, { 0.914, 0.965, 0.972 } },
};

struct PlateRow
{
    double rate;
    int mainLength, preDelayMin, preDelayMax;
    Five combs, left, right;
    std::array<int, 6> allPasses;
    double crossoverPole;
};

// Pre-delay spans 463 to 4410 samples at 44.1 kHz; left and right share their first two taps, and
// there are six all-pass sections.
const PlateRow plateRows[] = {
    { 44100.0, 22050, 463, 4410, { 2095, 2691, 3065, 3644, 3817 }, { 240, 292, 447, 549, 626 },
      { 240, 292, 1507, 1016, 2035 }, { 1027, 797, 645, 570, 573, 653 }, 0.972 },
    { 48000.0, 24000, 504, 4800, { 2280, 2929, 3336, 3966, 4154 }, { 262, 318, 486, 598, 681 },
      { 262, 318, 1641, 1106, 2215 }, { 1118, 868, 702, 621, 624, 711 }, 0.974 },
    { 96000.0, 48000, 1008, 9600, { 4561, 5859, 6673, 7933, 8309 }, { 524, 637, 973, 1196, 1363 },
      { 524, 637, 3282, 2213, 4431 }, { 2237, 1736, 1405, 1242, 1248, 1422 }, 0.972 },
};
} // namespace

TEST (ReverbGeometry, EarlyLateLengthsAtEachRate)
{
    for (const auto& row : earlyLateRows)
    {
        SCOPED_TRACE (std::string (row.name) + " at " + std::to_string (row.rate));
        // Each field is checked separately, so a failure names the field and the trace names the
        // design and rate.
        const EarlyLateGeometry g = row.design().geometryAt (row.rate);
        EXPECT_EQ (g.mainLength, row.mainLength);
        EXPECT_EQ (g.tapBaseMax, row.tapBaseMax);
        EXPECT_EQ (g.tapBaseMin, row.tapBaseMin);
        EXPECT_EQ (g.dimRange, row.dimRange);
        EXPECT_EQ (g.heightMin, row.heightMin);
        EXPECT_EQ (g.heightMax, row.heightMax);
        EXPECT_EQ (g.diffusionMax, row.diffusionMax);
        EXPECT_EQ (g.preDelayMin, row.preDelayMin);
        EXPECT_EQ (g.preDelayMax, row.preDelayMax);
        EXPECT_EQ (g.tapSpread, row.tapSpread);
        EXPECT_EQ (g.combs.lengths, row.combs);
        EXPECT_EQ (g.combs.tapsLeft, row.left);
        EXPECT_EQ (g.combs.tapsRight, row.right);
        EXPECT_EQ (g.allPassLengths, row.allPasses);
        // Poles are compared exactly, so they must come out bit-identical to the table's literals.
        EXPECT_EQ (g.rateConstants.crossoverPole, row.constants.crossoverPole);
        EXPECT_EQ (g.rateConstants.tonePoleMax, row.constants.tonePoleMax);
        EXPECT_EQ (g.rateConstants.toneCutPole, row.constants.toneCutPole);
    }
}

TEST (ReverbGeometry, PlateLengthsAtEachRate)
{
    for (const auto& row : plateRows)
    {
        SCOPED_TRACE (row.rate);
        const PlateGeometry g = PlateGeometry::at (row.rate);
        EXPECT_EQ (g.mainLength, row.mainLength);
        EXPECT_EQ (g.preDelayMin, row.preDelayMin);
        EXPECT_EQ (g.preDelayMax, row.preDelayMax);
        EXPECT_EQ (g.combs.lengths, row.combs);
        EXPECT_EQ (g.combs.tapsLeft, row.left);
        EXPECT_EQ (g.combs.tapsRight, row.right);
        EXPECT_EQ (g.allPassLengths, row.allPasses);
        EXPECT_EQ (g.crossoverPole, row.crossoverPole);
    }
}

TEST (ReverbGeometry, FortyEightKilohertzConstantsFollowTheTruncatedRate)
{
    // 48000.5 truncates to 48000 and takes the 48 kHz poles, while 47999.9 truncates to 47999 and
    // gets 0.892, the value shared by 44.1 and 96 kHz.
    EXPECT_EQ (roomDesign().geometryAt (48000.5).rateConstants.crossoverPole, 0.9);
    EXPECT_EQ (hallDesign().geometryAt (48000.5).rateConstants.crossoverPole, 0.921);
    EXPECT_EQ (PlateGeometry::at (48000.5).crossoverPole, 0.974);
    EXPECT_EQ (roomDesign().geometryAt (47999.9).rateConstants.crossoverPole, 0.892);
}

TEST (ReverbFilters, DesignsMatchTheirReferenceCoefficients)
{
    FirstOrderHighPass highPass;
    highPass.design (50.0, 44100.0);
    // b0 = 1 / (1 + tan(pi * 50 / 44100)), b1 = -b0 and feedback1 = 2 * b0 - 1 = 0.99290146.
    EXPECT_DOUBLE_EQ (highPass.b0, 0.9964507306870645);
    EXPECT_DOUBLE_EQ (highPass.b1, -0.9964507306870645);
    EXPECT_DOUBLE_EQ (highPass.feedback1, 0.9929014613741289);

    OnePoleSmoother smoother;
    smoother.design (1000.0, 44100.0);
    // pole and inputWeight sum to exactly 1, giving unity gain at DC.
    EXPECT_DOUBLE_EQ (smoother.pole, 0.8671242373561124);
    EXPECT_DOUBLE_EQ (smoother.inputWeight, 0.13287576264388756);

    // -3 dB at the design frequency.
    const double w = 2.0 * 3.141592653589793 * 1000.0 / 44100.0;
    // This is the magnitude of inputWeight / (1 - pole * e^(-jw)) at w for 1 kHz.
    const double re = 1.0 - smoother.pole * std::cos (w), im = smoother.pole * std::sin (w);
    EXPECT_NEAR (20.0 * std::log10 (smoother.inputWeight / std::hypot (re, im)), -3.0, 0.01);
}
