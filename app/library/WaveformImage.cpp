#include "library/WaveformImage.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>

namespace
{
    constexpr int imageWidth = 1024;
    constexpr int imageHeight = 570;
    constexpr float halfHeight = imageHeight * 0.5f;
    const juce::Colour barColour { 0xff5c5c5c };
}

juce::Image makeWaveformImage (const juce::File& wavFile)
{
    std::unique_ptr<juce::InputStream> stream (wavFile.createInputStream());

    if (stream == nullptr)
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.get(), false));

    if (reader == nullptr)
        return {};

    stream.release();   // the reader owns it now

    const juce::int64 length = reader->lengthInSamples;
    // Files shorter than one sample per column still advance.
    const juce::int64 step = std::max<juce::int64> (1, length / imageWidth);

    juce::RectangleList<float> bars;
    bars.ensureStorageAllocated (imageWidth);

    juce::int64 start = 0;

    // Columns at x >= 1024 would fall outside the picture: not read at all.
    for (int x = 0; x < imageWidth && start < length; ++x)
    {
        const juce::int64 n = std::min (step, length - start);
        float lowLeft = 0, highLeft = 0, lowRight = 0, highRight = 0;
        reader->readMaxLevels (start, n, lowLeft, highLeft, lowRight, highRight);

        const float h = (std::max (highLeft, highRight) - std::min (lowLeft, lowRight)) * halfHeight;

        if (h > 0.0f)
            bars.addWithoutMerging ({ (float) x, (imageHeight - h) * 0.5f, 1.0f, h });

        start += n;
    }

    juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true, juce::NativeImageType());
    juce::Graphics g (image);
    g.setColour (barColour);
    g.fillRectList (bars);
    return image;
}
