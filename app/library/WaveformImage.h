#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The waveform picture of a WAV file: 1024 x 570 pixels, black, one grey bar
    per column for the level range of len / 1024 samples (at least one sample
    per column), centred on the middle row; full scale fills the height. A
    null image when the file cannot be read as WAV. Any thread. */
juce::Image makeWaveformImage (const juce::File& wavFile);

/*  The same picture from sound that arrives in blocks (a clip's sound pulled
    from a player): only the columns' level ranges are kept, so memory does not
    grow with the length of the sound. One thread at a time.
*/
class WaveformBuilder
{
public:
    /** The length decides the columns' width, as for a file of that length;
        sound past it is ignored. */
    explicit WaveformBuilder (juce::int64 expectedLengthInSamples);

    /** The next numSamples samples of every channel of the buffer from start. */
    void addBlock (const juce::AudioBuffer<float>& buffer, int start, int numSamples);

    /** Samples taken so far (at most the expected length). */
    juce::int64 getNumSamplesAdded() const      { return added; }

    /** The picture of everything added so far. */
    juce::Image makeImage() const;

private:
    const juce::int64 length;
    const juce::int64 samplesPerColumn;
    juce::int64 added = 0;
    std::vector<juce::Range<float>> columns;
};
