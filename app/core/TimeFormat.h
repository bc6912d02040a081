#pragma once

#include <juce_core/juce_core.h>

/** Seconds as "hh:mm:ss", each field at least two digits (hours may have more).
    NaN, infinite and negative values give "00:00:00". Any thread. */
juce::String formatSeconds (double seconds);
