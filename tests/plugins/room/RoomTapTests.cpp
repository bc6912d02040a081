#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace plugin_test;

// Height and Diff move early-reflection taps. Two Rooms that differ only in
// one of them hear the same impulse; what differs in their outputs starts
// exactly where the first moved tap reads, from the defaults at 44.1 kHz:
// tapBase 72, dimOffset 229, tapSpread 573, heightOffset 10 at Height 0 and
// 882 at Height 1, diffusionDelay 0 at Diff 0 and 1323 at Diff 1.
namespace
{
    constexpr int rate = 44100;
    enum { onOffIndex = 0, mixIndex = 4, heightIndex = 6, diffIndex = 7 };

    std::vector<std::vector<double>> impulseResponse (VstInt32 index, float value)
    {
        PluginLibrary library ("EFX8");
        EXPECT_TRUE (library.isLoaded()) << library.getError();
        FakeHost host;
        PluginInstance room (library, host);
        room.prepare ((float) rate, 512);
        room.setParameter (onOffIndex, 1.0f);
        room.setParameter (index, value);

        // The tap values apply at the line's first wrap (0.5 s) and fade in.
        std::vector<double> in ((size_t) rate * 2, 0.0);
        in[(size_t) rate] = 1.0;
        auto out = room.processDoubleInBlocks ({ in, in }, 512);
        for (auto& channel : out)
            channel.erase (channel.begin(), channel.begin() + rate);
        return out;
    }

    // Tap k's distance for a set starting at `start`: the start plus, for each
    // j from 1 to k, the start times weight j truncated toward zero; weights
    // are 1/(j+1) with the signs + + - - + + - - + + -.
    int tapDistance (int start, int k)
    {
        int distance = start;
        for (int j = 1; j <= k; ++j)
        {
            const double sign = (j % 4 == 2 || j % 4 == 3) ? -1.0 : 1.0;
            distance += (int) std::trunc (start * (sign / (j + 1)));
        }
        return distance;
    }

    // The nearest tap of a set among taps k = first, first + step, ... up to 10.
    int nearestTap (int start, int first, int step)
    {
        int nearest = tapDistance (start, first);
        for (int k = first; k <= 10; k += step)
            nearest = std::min (nearest, tapDistance (start, k));
        return nearest;
    }

    int firstDifference (const std::vector<double>& a, const std::vector<double>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return (int) i;
        return -1;
    }
}

TEST (RoomTaps, HeightMovesTheFourthTapSet)
{
    const auto low = impulseResponse (heightIndex, 0.0f);
    const auto high = impulseResponse (heightIndex, 1.0f);

    // The set starts at tapBase + heightOffset; Dim delays every tap.
    const int nearestLow = 229 + nearestTap (72 + 10, 0, 1);
    const int nearestHigh = 229 + nearestTap (72 + 882, 0, 1);
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (firstDifference (low[c], high[c]), nearestLow) << c;
        EXPECT_NE (low[c][(size_t) nearestHigh], high[c][(size_t) nearestHigh]) << c;
    }
}

TEST (RoomTaps, DiffDelaysAlternateTapsOnEachSide)
{
    const auto none = impulseResponse (diffIndex, 0.0f);
    const auto most = impulseResponse (diffIndex, 1.0f);

    // The two sides' sets start at tapSpread + tapBase; Diff delays the even
    // taps on the left and the odd taps on the right.
    EXPECT_EQ (firstDifference (none[0], most[0]), 229 + nearestTap (573 + 72, 0, 2));
    EXPECT_EQ (firstDifference (none[1], most[1]), 229 + nearestTap (573 + 72, 1, 2));
}
