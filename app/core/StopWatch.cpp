/*
 * Measures laps on the steady clock. lap alternates between starting and recording, and the min,
 * max and mean read the recorded milliseconds.
 */
#include "core/StopWatch.h"

#include <algorithm>
#include <chrono>
#include <numeric>

int64_t StopWatch::nowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds> (steady_clock::now().time_since_epoch()).count();
}

void StopWatch::lap (int64_t t)
{
    if (t != 0)
        start = t;

    // Recording sets start back to 0, so plain calls alternate: start, record, start, record.
    if (start != 0)
    {
        // Microseconds divided by 1000 give milliseconds; 1500 µs records 1.5.
        laps.push_back ((double) (nowMicroseconds() - start) / 1000.0);
        start = 0;
    }
    else
    {
        start = nowMicroseconds();
    }
}

double StopWatch::getMin() const  { return laps.empty() ? 0.0 : *std::min_element (laps.begin(), laps.end()); }
double StopWatch::getMax() const  { return laps.empty() ? 0.0 : *std::max_element (laps.begin(), laps.end()); }

double StopWatch::getMean() const
{
    // An empty lap list gives a mean of 0 instead of dividing by zero.
    return laps.empty() ? 0.0 : std::accumulate (laps.begin(), laps.end(), 0.0) / (double) laps.size();
}

void StopWatch::clear()
{
    laps.clear();
    start = 0;
}
