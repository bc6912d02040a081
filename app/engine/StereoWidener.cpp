/*
 * Publishes the widener's four settings through a sequence counter, so the audio thread gets one
 * whole set without a lock. Writers hold writerLock and move the counter to odd, store the
 * settings, then move it back to even. process reads the set and checks the counter again, and if
 * a write overlapped it keeps the last whole set.
 */
#include "engine/StereoWidener.h"

void StereoWidener::set (Settings s)
{
    const std::lock_guard<std::mutex> lock (writerLock);
    publish (s);
}

void StereoWidener::publish (Settings s)
{
    // The counter is odd only during the stores. With before at 4, readers see 5 while writing is
    // under way and 6 afterwards, so a reader that started at 4 and then finds 6 rejects its copy.
    const auto before = version.load (std::memory_order_relaxed);

    version.store (before + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    enabled.store (s.enabled, std::memory_order_relaxed);
    wide.store (s.wide, std::memory_order_relaxed);
    amount.store (s.amount, std::memory_order_relaxed);
    gain.store (s.gain, std::memory_order_relaxed);

    version.store (before + 2, std::memory_order_release);
}

StereoWidener::Settings StereoWidener::get() const
{
    return { enabled.load (std::memory_order_relaxed), wide.load (std::memory_order_relaxed),
             amount.load (std::memory_order_relaxed), gain.load (std::memory_order_relaxed) };
}

bool StereoWidener::readWhole (Settings& result) const
{
    const auto before = version.load (std::memory_order_acquire);

    if ((before & 1) != 0)
        return false;

    result = get();
    // The fence keeps the second counter load after the four value loads; a changed counter means
    // some value may come from the next set.
    std::atomic_thread_fence (std::memory_order_acquire);
    return version.load (std::memory_order_relaxed) == before;
}

void StereoWidener::process (juce::AudioBuffer<float>& buffer)
{
    Settings s;

    // A torn read keeps the previous block's set. lastWhole starts disabled, so no buffer is
    // changed until one whole set has been read.
    if (readWhole (s))
        lastWhole = s;
    else
        s = lastWhole;

    if (s.enabled == 0 || buffer.getNumChannels() != 2)
        return;

    const int n = buffer.getNumSamples();

    if (n == 0)
        return;

    const bool isWide = s.wide != 0;
    const float k = s.amount;
    const float g = s.gain;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        // Gain is applied before mixing. With k 1, a 1 and b 0, Wide gives 2 and -1, and Mono
        // gives 1 and 1.
        const float a = g * left[i];
        const float b = g * right[i];

        if (isWide)
        {
            left[i] = a + k * (a - b);
            right[i] = b + k * (b - a);
        }
        else
        {
            left[i] = a + k * b;
            right[i] = b + k * a;
        }
    }
}

void StereoWidener::setParameter (int index, float value)
{
    if (index < 0 || index > 3)
        return;

    // Holding the lock across get and publish keeps two concurrent parameter changes from losing
    // each other's field.
    const std::lock_guard<std::mutex> lock (writerLock);
    auto s = get();

    switch (index)
    {
        case 0: s.enabled = value >= 0.5f ? 1 : 0; break;
        case 1: s.wide = value >= 0.5f ? 1 : 0; break;
        case 2: s.gain = value; break;
        default: s.amount = value; break;
    }

    publish (s);
}

float StereoWidener::isEnabled() const
{
    return (float) enabled.load (std::memory_order_relaxed);
}
