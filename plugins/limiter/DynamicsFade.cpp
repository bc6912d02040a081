#include "limiter/DynamicsFade.h"

#include <algorithm>

namespace
{
    // Not the host's announced block size: an absurd one must not fail a rate change.
    constexpr size_t reservedBlockLength = 4096;
}

void DynamicsFade::prepare (double rate, float onOff)
{
    // Room for the usual block lengths from the start, so that no block
    // allocates unless it is longer than any before.
    gains.resize (std::max (reservedBlockLength, gains.size()));
    fader = std::make_unique<OnOffFader> (rate, onOff);
    fader->reserve ((int) gains.size());
}

DynamicsFade::Block DynamicsFade::process (float onOff, int n)
{
    if (syncPending)
    {
        fader->lastValue = onOff;
        syncPending = false;
    }

    // Grows only: a host that alternates block sizes must not make every block allocate.
    if ((size_t) n > gains.size())
    {
        gains.resize ((size_t) n);
        // The fader may sit out blocks (below) and meet this length only at
        // a later switch; it must find room for it then.
        fader->reserve (n);
    }

    // A fader at rest on "on" would fill the block with gains of 1 and "on"
    // states, which the processor need not read or apply; it is left at rest
    // (its next block with a change picks up from the same state).
    const bool steadyOn = fader->state == OnOffFader::idle && fader->lastValue == onOff
                          && onOff == 1.0f && fader->idleGain == 1.0;
    if (steadyOn)
        return { nullptr, nullptr };

    fader->process (onOff, gains.data(), n);
    return { gains.data(), fader->getEffectiveOn() };
}
