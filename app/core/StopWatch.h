#pragma once

#include <cstdint>
#include <vector>

/** Lap timings in milliseconds on the steady clock. Belongs to the thread that uses it. */
struct StopWatch final
{
    int64_t start = 0;          // microseconds; 0 means not started
    std::vector<double> laps;   // milliseconds

    /** With a start time t, starts from t; then records a lap if started, else starts. */
    void lap (int64_t t = 0);
    double getMin() const;
    double getMax() const;
    double getMean() const;
    void clear();

    static int64_t nowMicroseconds();
};
