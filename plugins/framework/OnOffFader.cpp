/*
 * Builds linear ramp tables for an On/Off change and steps a per-sample state machine through
 * them: a fade-out of the old state, then a fade-in of the new one, then rest. State and position
 * carry over between process calls, so one ramp can span many blocks.
 */
#include "framework/OnOffFader.h"

#include <algorithm>
#include <cmath>

OnOffFader::OnOffFader (double rate, float initialValue)
    : sampleRate (rate), lastValue (initialValue)
{
    // Below 62.5 Hz a ramp would be empty; one sample keeps the tables valid.
    rampLength = std::max ((int32_t) std::floor (rate * rampSeconds), (int32_t) 1);
    // At 44100 Hz, floor (705.6) gives 705 samples per ramp.
    rampLengthValue = (double) rampLength;

    fadeInTable.reset (new double[(size_t) rampLength]);
    fadeOutTable.reset (new double[(size_t) rampLength]);

    const double reciprocal = 1.0 / rampLengthValue;

    for (int32_t i = 0; i < rampLength; ++i)
    {
        // Fade-in rises from 0 to (L-1)/L and fade-out falls from 1 to 1/L.
        fadeInTable[i] = (double) i * reciprocal;
        fadeOutTable[i] = (rampLengthValue - (double) i) * reciprocal;
    }
}

void OnOffFader::reserve (int maximumBlockLength)
{
    effectiveOn.reserve ((size_t) std::max (maximumBlockLength, 0));
}

void OnOffFader::process (float value, double* gains, int n)
{
    n = std::max (n, 0);

    // Only a change of length resizes; a block longer than any reserved allocates here.
    if (n != blockLength)
        effectiveOn.resize ((size_t) n);

    if (value == lastValue && state == idle)
    {
        std::fill (gains, gains + n, idleGain);
        std::fill (effectiveOn.begin(), effectiveOn.end(), value);
    }
    else
    {
        // From rest, a change starts the fade-out; during a ramp, a new value swaps direction and
        // keeps the position.
        if (state == idle)
            state = fadingOut;
        else if (value != lastValue)
            state = state == fadingOut ? fadingIn : fadingOut;

        // During the fade-out, frames are marked with the state being left.
        const float previousState = value == 1.0f ? 0.0f : 1.0f;

        for (int i = 0; i < n; ++i)
        {
            if (state == fadingIn)
            {
                gains[i] = fadeInTable[position];
                effectiveOn[(size_t) i] = value;

                if (++position == rampLength)
                {
                    state = idle;
                    position = 0;
                }
            }
            else if (state == fadingOut)
            {
                gains[i] = fadeOutTable[position];
                effectiveOn[(size_t) i] = previousState;

                if (++position == rampLength)
                {
                    state = fadingIn;
                    position = 0;
                }
            }
            else
            {
                gains[i] = idleGain;
                effectiveOn[(size_t) i] = value;
            }
        }
    }

    lastValue = value;
    blockLength = n;
}
