#include "framework/OnOffFade.h"

#include <algorithm>

namespace
{
    // Room for the usual block lengths from the start, whatever the host
    // announced (an absurd announcement must not fail a rate change).
    constexpr int reservedBlockLength = 4096;
}

void OnOffFade::prepare (double rate, float onOff)
{
    gains.resize (std::max ((size_t) reservedBlockLength, gains.size()));
    fader = std::make_unique<OnOffFader> (rate, onOff);
    fader->reserve ((int) gains.size());
}

void OnOffFade::reserve (int length)
{
    // Blocks beyond this are cut into slices; a host that announces more is
    // not followed into gigabytes.
    constexpr int longestReserved = 1 << 16;
    length = std::min (length, longestReserved);
    if (length <= capacity())
        return;

    gains.resize ((size_t) length);
    if (fader != nullptr)
        fader->reserve (length);
}

void OnOffFade::synchroniseOnFirstBlock (float onOff) noexcept
{
    if (syncPending)
    {
        fader->lastValue = onOff;
        syncPending = false;
    }
}

OnOffFade::Block OnOffFade::process (float onOff, int n) noexcept
{
    synchroniseOnFirstBlock (onOff);
    fader->process (onOff, gains.data(), std::min (n, capacity()));
    return { gains.data(), fader->getEffectiveOn() };
}

OnOffFade::Block OnOffFade::processUnlessSteadyOn (float onOff, int n) noexcept
{
    synchroniseOnFirstBlock (onOff);

    // A fader at rest on "on" would fill the block with gains of 1 and "on"
    // states; it is left at rest (its next block with a change picks up from
    // the same state).
    const bool steadyOn = fader->state == OnOffFader::idle && fader->lastValue == onOff
                          && onOff == 1.0f && fader->idleGain == 1.0;
    if (steadyOn)
        return { nullptr, nullptr };

    return process (onOff, n);
}
