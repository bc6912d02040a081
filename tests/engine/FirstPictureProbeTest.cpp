// The import reads clips with the probe instead of the player: both must take
// and refuse the same files, with the same words, and show the same first picture.
#include "engine/FirstPictureProbe.h"
#include "engine/VideoPlayer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    // The largest difference over red, green and blue of any one pixel, ignoring alpha; it walks
    // a's size, so b must be at least as large.
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
                largest = std::max ({ largest, std::abs (ca.getRed() - cb.getRed()),
                                      std::abs (ca.getGreen() - cb.getGreen()), std::abs (ca.getBlue() - cb.getBlue()) });
            }
        return largest;
    }
}

TEST (FirstPictureProbe, takesAndRefusesWhatThePlayerDoesAndShowsItsFirstPicture)
{
    TempFolder temp;
    // Shorthand for a file in the temporary folder, whether or not it exists.
    const auto t = [&] (const char* name) { return temp.child (name); };

    // Only some of the files below come from media; the rest are made in the temporary folder, or
    // left missing, to be refused.
    ASSERT_TRUE (makeUnplayableMovFiles (temp.get()));
    ASSERT_TRUE (t ("letter.mov").replaceWithText ("this is a letter, not a film"));

    // 18 files: eight playable media clips and ten that the player refuses, among them truncated
    // copies cut to a tenth and a half of their length.
    const juce::File files[] = {
        mediaFile ("video_h264_aac.mov"), mediaFile ("video_pcm24.mov"), mediaFile ("video_nosound.mov"),
        mediaFile ("frame_index.mov"), mediaFile ("video_bframes.mov"), mediaFile ("video_mono.mov"),
        mediaFile ("video_rotated.mov"), mediaFile ("video_three_frames.mov"),
        t ("huge.mov"), t ("absurd-rate.mov"), t ("sound.mov"), t ("letter.mov"), t ("empty.mov"),
        t ("fifo.mov"), t ("folder.mov"), t ("missing.mov"),
        truncatedCopy (mediaFile ("video_h264_aac.mov"), t ("tenth.mov"), 0.1),
        truncatedCopy (mediaFile ("video_bframes.mov"), t ("half.mov"), 0.5),
    };

    int opened = 0, refused = 0;

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());

        VideoPlayer player;
        std::string playerError;
        // The player's verdict is the reference; the probe is judged against it.
        const bool playerOpened = player.open (file, &playerError);

        juce::Image picture;
        const auto probed = FirstPictureProbe::probe (file, picture);

        // Stops the test at the first file on which the two disagree, printing both error texts.
        ASSERT_EQ (probed.opened, playerOpened) << "player: " << playerError << " probe: " << probed.errorText;

        if (! playerOpened)
        {
            // The probe must give the player's error text word for word, not just refuse.
            EXPECT_EQ (probed.errorText, playerError);
            ++refused;
            continue;
        }

        ++opened;
        // The frame is taken before close, while the player still holds the clip.
        const auto expected = player.getCurrentFrameImage();
        player.close();
        ASSERT_TRUE (probed.hasPicture);
        ASSERT_EQ (picture.getWidth(), expected.getWidth());
        ASSERT_EQ (picture.getHeight(), expected.getHeight());
        // Allows a difference of 2 out of 255 per channel between the two decodings.
        EXPECT_LE (largestDifference (picture, expected), 2);
    }

    // Both kinds are in the table.
    EXPECT_EQ (opened, 8);
    // Each file counts as either opened or refused, so reaching here with 8 opened means 10 were
    // refused.
    EXPECT_GE (refused, 8);
}

// Probing into an image of the same size must reuse its pixel memory rather than allocate new.
TEST (FirstPictureProbe, aPictureOfTheSameSizeIsDrawnIntoTheSameMemory)
{
    juce::Image picture;
    ASSERT_TRUE (FirstPictureProbe::probe (mediaFile ("video_h264_aac.mov"), picture).hasPicture);
    // The address of the first picture's pixels, to compare later pictures against.
    const auto* pixels = juce::Image::BitmapData (picture, juce::Image::BitmapData::readOnly).data;

    ASSERT_TRUE (FirstPictureProbe::probe (mediaFile ("video_bframes.mov"), picture).hasPicture);
    EXPECT_EQ (juce::Image::BitmapData (picture, juce::Image::BitmapData::readOnly).data, pixels);

    // A picture someone else still holds is left as it is.
    const auto held = picture;
    ASSERT_TRUE (FirstPictureProbe::probe (mediaFile ("frame_index.mov"), picture).hasPicture);
    EXPECT_EQ (juce::Image::BitmapData (held, juce::Image::BitmapData::readOnly).data, pixels);
    // Because the memory is shared, the probe must draw into new memory rather than overwrite what
    // held shows.
    EXPECT_NE (juce::Image::BitmapData (picture, juce::Image::BitmapData::readOnly).data, pixels);
    // The new picture has frame_index.mov's width.
    EXPECT_EQ (picture.getWidth(), 160);
}
