/*
 * Formats a duration in seconds as hh:mm:ss. NaN, infinite and negative input count as zero, and
 * very large input is capped.
 */
#include "core/TimeFormat.h"

#include <algorithm>
#include <cmath>

juce::String formatSeconds (double s)
{
    if (! std::isfinite (s) || s < 0.0)
        s = 0.0;
    // Beyond this the hour count no longer fits an int.
    s = std::min (s, 3600.0 * 2147483647.0);

    const double hours = std::floor (s / 3600.0);
    const double minutes = std::floor (s / 60.0) - hours * 60.0;
    // floor drops fractions, so 59.9 gives "00:00:59". Minutes and seconds always stay below 60.
    const double seconds = std::floor (s) - minutes * 60.0 - hours * 3600.0;

    // The int cast is in range thanks to the cap above. Hours past 99 keep all their digits.
    auto twoDigits = [] (double v) { return juce::String ((int) v).paddedLeft ('0', 2); };
    return twoDigits (hours) + ":" + twoDigits (minutes) + ":" + twoDigits (seconds);
}
