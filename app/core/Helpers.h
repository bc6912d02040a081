#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

/** Appends each part to base with one "/" between them; a text that already
    ends in "/" or "\\" gets no further separator, an empty text gets one. A null
    part ends the list. Any thread. */
std::string joinPathParts (std::string base, const std::vector<const char*>& parts);

template <typename... Parts>
std::string joinPath (std::string base, Parts... parts)
{
    return joinPathParts (std::move (base), { static_cast<const char*> (parts)... });
}

/** Seconds as "hh:mm:ss", each field at least two digits (hours may have more).
    NaN, infinite and negative values give "00:00:00". Any thread. */
juce::String formatSeconds (double seconds);

/** Lap timings in milliseconds on the steady clock. Belongs to the thread that uses it. */
struct StopWatch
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

/** The diagnostic log: takes printf-style diagnostics and writes nothing. */
inline void debugLog (const char* /*format*/, ...) {}
