/*
 * Builds waveform pictures from short WAV files and from blocks of samples, and checks the
 * picture's size, which columns light up, how tall the bars are, and that a broken or unreadable
 * source gives a null image. writeWav makes the inputs. columnIsLit, litColumns and allBlack read
 * the results back by sampling pixel brightness. The WaveformBuilder tests feed the same samples
 * through the block path and the file path and require the two pictures to match pixel for pixel.
 */
#include "library/WaveformImage.h"
#include "support/FifoGuard.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

using testing_support::TempFolder;

namespace
{
    // A 16-bit WAV whose samples alternate +level/-level from soundFrom on.
    juce::File writeWav (const juce::File& f, int numChannels, int length, float level, int soundFrom = 0)
    {
        // JUCE file output streams write from the end of an existing file, so the old file is
        // removed first; otherwise reusing "t.wav" across cases would append to the previous
        // case's data.
        f.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes ownership of the stream, which is why the unique_ptr gives it up just
        // below. Destroying the writer when the function returns finishes the file before the
        // caller reads it.
        std::unique_ptr<juce::OutputStream> out (f.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100, (unsigned) numChannels, 16, {}, 0));
        out.release();
        // The buffer gets at least one sample so a length of 0 still builds one; only length
        // samples are ever written.
        juce::AudioBuffer<float> buffer (numChannels, juce::jmax (1, length));
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, i < soundFrom ? 0.0f : (i % 2 == 0) ? level : -level);
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
        return f;
    }

    bool columnIsLit (const juce::Image& image, int x)
    {
        // Bars are centred vertically, so any drawn level crosses the middle row; brightness there
        // decides whether a column counts as lit.
        return image.getPixelAt (x, image.getHeight() / 2).getBrightness() > 0.1f;
    }

    int litColumns (const juce::Image& image)
    {
        int n = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            n += columnIsLit (image, x) ? 1 : 0;
        return n;
    }

    bool allBlack (const juce::Image& image)
    {
        // Checks only every seventh row, which is enough to catch a bar of any visible height.
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.0f)
                    return false;
        return true;
    }
}

TEST (WaveformImage, LengthTable)
{
    // Columns hold len / 1024 samples, at least one; a one-sample column has
    // no level range and draws nothing.
    struct Case { int length; int soundFrom; int expectedLitColumns; };
    // Case 2047 gives 2047 / 1024 = 1 sample per column, so nothing is lit. Case 4096 from 4092
    // gives 4 samples per column, and only column 1023 (samples 4092 to 4095) holds sound. Case
    // 3000 from 2048 gives 2 per column, so the picture spans samples 0 to 2047 and all the sound
    // lies past it.
    const std::vector<Case> cases {
        { 0,        0,    0 },
        { 1,        0,    0 },
        { 500,      0,    0 },
        { 1023,     0,    0 },
        { 2047,     0,    0 },
        { 2048,     0,    1024 },
        { 2049,     0,    1024 },   // one more column, at x = 1024
        { 3000,     0,    1024 },
        { 3000,     2048, 0 },      // sound only in the columns beyond the picture
        { 4096 + 5, 0,    1024 },
        { 4096,     4092, 1 },      // the last column of the picture
    };

    TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + std::to_string (c.length) + " from " + std::to_string (c.soundFrom));
        // The same file name is reused for every case; writeWav deletes the old file first.
        const auto image = makeWaveformImage (writeWav (folder.child ("t.wav"), 2, c.length, 0.5f, c.soundFrom));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 1024);
        EXPECT_EQ (image.getHeight(), 570);
        EXPECT_EQ (litColumns (image), c.expectedLitColumns);
    }
}

TEST (WaveformImage, SilenceIsBlackAndFullScaleFillsTheHeight)
{
    TempFolder folder;
    EXPECT_TRUE (allBlack (makeWaveformImage (writeWav (folder.child ("silence.wav"), 2, 44100, 0.0f))));

    const auto full = makeWaveformImage (writeWav (folder.child ("full.wav"), 1, 44100, 1.0f));
    ASSERT_TRUE (full.isValid());
    for (int x : { 0, 511, 1023 })
    {
        EXPECT_GT (full.getPixelAt (x, 0).getBrightness(), 0.3f);
        EXPECT_GT (full.getPixelAt (x, 569).getBrightness(), 0.3f);
        // Row 285 is the middle of the 570 rows, where a full-scale bar is drawn in its fill
        // colour.
        EXPECT_EQ (full.getPixelAt (x, 285).getRed(), 0x5c);
    }

    // Half scale: a bar of about 285 rows centred on the middle.
    const auto half = makeWaveformImage (writeWav (folder.child ("half.wav"), 2, 44100, 0.5f));
    // At level 0.5 the bar reaches about 142 rows either side of the middle row 285, roughly rows
    // 143 to 427, so rows 150 and 420 are inside it and rows 100 and 470 are outside.
    EXPECT_EQ (half.getPixelAt (100, 100).getBrightness(), 0.0f);
    EXPECT_GT (half.getPixelAt (100, 150).getBrightness(), 0.3f);
    EXPECT_GT (half.getPixelAt (100, 420).getBrightness(), 0.3f);
    EXPECT_EQ (half.getPixelAt (100, 470).getBrightness(), 0.0f);
}

TEST (WaveformImage, NotAWavGivesANullImage)
{
    TempFolder folder;
    folder.child ("text.wav").replaceWithText ("this is not a wav file");
    EXPECT_FALSE (makeWaveformImage (folder.child ("text.wav")).isValid());
    EXPECT_FALSE (makeWaveformImage (folder.child ("missing.wav")).isValid());
    // A real audio file that is not a WAV must also be refused.
    EXPECT_FALSE (makeWaveformImage (testing_support::mediaFile ("audio_aac.m4a")).isValid());

    const auto fifo = folder.child ("stream.wav");
    ASSERT_TRUE (testing_support::makeFifo (fifo));
    bool valid = true;
    // A FIFO with no writer would block a plain open-and-read, so the call has to return on its
    // own; valid starts true so it only ends up false if the call really ran and returned.
    EXPECT_TRUE (testing_support::returnsWithoutAWriter (fifo, [&] { valid = makeWaveformImage (fifo).isValid(); }));
    EXPECT_FALSE (valid);
}

// Sound pulled in blocks of any size draws the same picture as the same
// samples read from a WAV file.
TEST (WaveformBuilder, BlocksDrawWhatTheFileDraws)
{
    struct Case
    {
        const char* what;
        int channels, length, blockSize;
    };

    const Case cases[] = {
        { "a multiple of the width, stereo", 2, 1024 * 6, 4096 },
        { "ragged length, odd blocks", 2, 1024 * 5 + 333, 1000 },
        { "mono", 1, 1024 * 3 + 100, 512 },
        { "shorter than the width: one sample per column", 2, 700, 64 },
        { "blocks smaller than a column", 2, 1024 * 9 + 7, 5 },
    };

    TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioBuffer<float> sound (c.channels, c.length);
        // Seeding with the length makes each case's samples repeatable.
        juce::Random random (c.length);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.length; ++i)
                // A slow swell with noise on top, different per channel.
                sound.setSample (ch, i, 0.8f * (float) i / (float) c.length * (random.nextFloat() - 0.5f) * (float) (ch + 1));

        const auto wavFile = folder.child (juce::String (c.length) + ".wav");
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::OutputStream> out (wavFile.createOutputStream().release());
            // 32-bit float: the file holds exactly the samples given.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100, (unsigned) c.channels, 32, {}, 0));
            out.release();
            writer->writeFromAudioSampleBuffer (sound, 0, c.length);
        }

        WaveformBuilder builder (c.length);
        for (int start = 0; start < c.length; start += c.blockSize)
            builder.addBlock (sound, start, juce::jmin (c.blockSize, c.length - start));
        EXPECT_EQ (builder.getNumSamplesAdded(), c.length);

        const auto fromBlocks = builder.makeImage();
        const auto fromFile = makeWaveformImage (wavFile);
        ASSERT_TRUE (fromBlocks.isValid() && fromFile.isValid());
        ASSERT_EQ (fromBlocks.getBounds(), fromFile.getBounds());

        int differing = 0;
        for (int y = 0; y < fromFile.getHeight(); ++y)
            for (int x = 0; x < fromFile.getWidth(); ++x)
                differing += fromBlocks.getPixelAt (x, y) != fromFile.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
        // Guards against a trivial pass where both pictures are black: the 700-sample case needs
        // more than 100 lit columns, not 350.
        EXPECT_GT (litColumns (fromFile), juce::jmin (100, c.length / 2));
    }
}

TEST (WaveformBuilder, SoundPastTheExpectedLengthIsIgnored)
{
    juce::AudioBuffer<float> loud (2, 4096);
    for (int i = 0; i < 4096; ++i)
        loud.setSample (0, i, (i % 2) ? 1.0f : -1.0f), loud.setSample (1, i, 0.0f);

    WaveformBuilder builder (2048);   // two samples per column
    builder.addBlock (loud, 0, 4096);
    // Only the expected 2048 of the 4096 samples offered are counted.
    EXPECT_EQ (builder.getNumSamplesAdded(), 2048);
    const auto image = builder.makeImage();
    EXPECT_EQ (litColumns (image), 1024);

    // With an expected length of 0, no sound may be drawn at all.
    WaveformBuilder empty (0);
    empty.addBlock (loud, 0, 4096);
    EXPECT_TRUE (allBlack (empty.makeImage()));
}
