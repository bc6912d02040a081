#include "library/WaveformImage.h"

#include "platform/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>

namespace
{
    constexpr int imageWidth = 1024;
    constexpr int imageHeight = 570;
    constexpr float halfHeight = imageHeight * 0.5f;
    const juce::Colour barColour { 0xff5c5c5c };

    // Files shorter than one sample per column still advance.
    juce::int64 columnWidthFor (juce::int64 length)
    {
        return std::max<juce::int64> (1, length / imageWidth);
    }

    // One column's level range (lowest to highest sample) becomes its bar.
    juce::Image drawColumns (const std::vector<juce::Range<float>>& columns)
    {
        juce::RectangleList<float> bars;
        bars.ensureStorageAllocated (imageWidth);

        for (size_t x = 0; x < columns.size() && x < (size_t) imageWidth; ++x)
        {
            const float h = columns[x].getLength() * halfHeight;

            if (h > 0.0f)
                bars.addWithoutMerging ({ (float) x, (imageHeight - h) * 0.5f, 1.0f, h });
        }

        juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true, juce::NativeImageType());
        juce::Graphics g (image);
        g.setColour (barColour);
        g.fillRectList (bars);
        return image;
    }
}

juce::Image makeWaveformImage (const juce::File& wavFile)
{
    // Never a FIFO named like a sound file: its open would wait for a writer.
    std::string reason;
    auto stream = RegularFile::createInputStream (wavFile, reason);

    if (stream == nullptr)
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.get(), false));

    if (reader == nullptr)
        return {};

    stream.release();   // the reader owns it now

    const juce::int64 length = reader->lengthInSamples;
    const juce::int64 step = columnWidthFor (length);

    std::vector<juce::Range<float>> columns;
    columns.reserve (imageWidth);

    juce::int64 start = 0;

    // Columns at x >= 1024 would fall outside the picture: not read at all.
    for (int x = 0; x < imageWidth && start < length; ++x)
    {
        const juce::int64 n = std::min (step, length - start);
        float lowLeft = 0, highLeft = 0, lowRight = 0, highRight = 0;
        reader->readMaxLevels (start, n, lowLeft, highLeft, lowRight, highRight);

        columns.push_back ({ std::min (lowLeft, lowRight), std::max (highLeft, highRight) });
        start += n;
    }

    return drawColumns (columns);
}

WaveformBuilder::WaveformBuilder (juce::int64 expectedLengthInSamples)
    : length (std::max<juce::int64> (0, expectedLengthInSamples)),
      samplesPerColumn (columnWidthFor (length))
{
    columns.reserve (imageWidth);
}

void WaveformBuilder::addBlock (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    const int channels = buffer.getNumChannels();
    int done = 0;

    // One stretch per column: the part of the block that falls into it.
    while (done < numSamples && added < length)
    {
        const auto column = added / samplesPerColumn;

        if (column >= imageWidth)
        {
            added = length;   // the rest would fall outside the picture
            return;
        }

        const auto columnEnd = std::min ((column + 1) * samplesPerColumn, length);
        const int n = (int) std::min<juce::int64> (numSamples - done, columnEnd - added);
        juce::Range<float> levels;

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch, start + done), n);
            levels = ch == 0 ? range : levels.getUnionWith (range);
        }

        if ((size_t) column == columns.size())
            columns.push_back (levels);
        else
            columns[(size_t) column] = columns[(size_t) column].getUnionWith (levels);

        done += n;
        added += n;
    }
}

juce::Image WaveformBuilder::makeImage() const
{
    return drawColumns (columns);
}
