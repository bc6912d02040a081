#pragma once

#include <juce_graphics/juce_graphics.h>

/** The waveform picture of a WAV file: 1024 x 570 pixels, black, one grey bar
    per column for the level range of len / 1024 samples (at least one sample
    per column), centred on the middle row; full scale fills the height. A
    null image when the file cannot be read as WAV. Any thread. */
juce::Image makeWaveformImage (const juce::File& wavFile);
