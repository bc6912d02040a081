/*
 * Small independent helpers: joining path parts, formatting seconds as hh:mm:ss, and a lap
 * stopwatch on the steady clock. None keeps state shared between calls.
 */
#include "core/Helpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

std::string joinPathParts (std::string text, const std::vector<const char*>& parts)
{
    for (const char* part : parts)
    {
        if (part == nullptr)
            break;

        // "/opt" plus "ffmpeg" gives "/opt/ffmpeg". "/opt/" plus "ffmpeg" keeps a single
        // separator. "" plus "a" gives "/a".
        const bool endsInSeparator = ! text.empty() && (text.back() == '/' || text.back() == '\\');
        if (! endsInSeparator)
            text += '/';
        text += part;
    }
    return text;
}

juce::String formatSeconds (double s)
{
    if (! std::isfinite (s) || s < 0.0)
        s = 0.0;
    // Beyond this the hour count no longer fits an int.
    s = std::min (s, 3600.0 * 2147483647.0);

    const double hours = std::floor (s / 3600.0);
    // Each field subtracts the larger units already counted. For example, 3725.9 s gives hours 1,
    // minutes 62 - 60 = 2 and seconds 3725 - 120 - 3600 = 5, which is "01:02:05".
    const double minutes = std::floor (s / 60.0) - hours * 60.0;
    const double seconds = std::floor (s) - minutes * 60.0 - hours * 3600.0;

    // paddedLeft only pads, so an hour count above 99 keeps all its digits.
    auto twoDigits = [] (double v) { return juce::String ((int) v).paddedLeft ('0', 2); };
    return twoDigits (hours) + ":" + twoDigits (minutes) + ":" + twoDigits (seconds);
}

int64_t StopWatch::nowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds> (steady_clock::now().time_since_epoch()).count();
}

void StopWatch::lap (int64_t t)
{
    // A nonzero t replaces the start, so lap(t) always records a lap measured from t.
    if (t != 0)
        start = t;

    if (start != 0)
    {
        // The difference in microseconds divided by 1000 gives milliseconds, so 2500 µs records
        // 2.5. Resetting start makes the next call start a new lap.
        laps.push_back ((double) (nowMicroseconds() - start) / 1000.0);
        start = 0;
    }
    else
    {
        start = nowMicroseconds();
    }
}

// An empty lap list gives 0 instead of dereferencing an end iterator.
double StopWatch::getMin() const  { return laps.empty() ? 0.0 : *std::min_element (laps.begin(), laps.end()); }
double StopWatch::getMax() const  { return laps.empty() ? 0.0 : *std::max_element (laps.begin(), laps.end()); }

double StopWatch::getMean() const
{
    return laps.empty() ? 0.0 : std::accumulate (laps.begin(), laps.end(), 0.0) / (double) laps.size();
}

void StopWatch::clear()
{
    laps.clear();
    start = 0;
}
