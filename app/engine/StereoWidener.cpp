#include "engine/StereoWidener.h"

void StereoWidener::process (juce::AudioBuffer<float>& buffer)
{
    if (enabled.load (std::memory_order_relaxed) == 0 || buffer.getNumChannels() != 2)
        return;

    const bool isWide = wide.load (std::memory_order_relaxed) != 0;
    const float k = amount.load (std::memory_order_relaxed);
    const float g = gain.load (std::memory_order_relaxed);
    const int n = buffer.getNumSamples();

    if (n == 0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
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
    switch (index)
    {
        case 0: enabled.store (value >= 0.5f ? 1 : 0, std::memory_order_relaxed); break;
        case 1: wide.store (value >= 0.5f ? 1 : 0, std::memory_order_relaxed); break;
        case 2: gain.store (value, std::memory_order_relaxed); break;
        case 3: amount.store (value, std::memory_order_relaxed); break;
        default: break;
    }
}

float StereoWidener::isEnabled() const
{
    return (float) enabled.load (std::memory_order_relaxed);
}
