// Snapshots and poster frames: the picture on screen at the clip's own size,
// written as JPEG without ever leaving a half-written file.
#include "SaveTestSupport.h"
#include "engine/save/JpegFile.h"
#include "engine/SinglePictureDecoder.h"

using namespace save_testing;

namespace
{
    /** The grey level of an image's middle pixel as a frame index (16 + 6n, video range). */
    int frameIndexOf (const juce::Image& image)
    {
        const auto grey = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getGreen();
        // The clip's luma is 16 + 6N in video range, which the decode expands to full range;
        // scaling back by 219/255 drops the offset. Frame 7: luma 58 becomes about 49, 49 * 219 /
        // 255 ≈ 42, 42 / 6 = 7.
        return (int) std::lround ((grey * 219.0 / 255.0) / 6.0);
    }

    juce::Image readJpeg (const juce::File& file)
    {
        juce::FileInputStream in (file);
        return juce::JPEGImageFormat().decodeImage (in);
    }

    /** A 1920 x 1080 clip whose pictures carry their index as brightness. */
    class LargeClip : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            folder = new testing_support::TempFolder();
            // A keyframe interval of at most 10 and two B-frames mean most pictures are reached
            // only by decoding others first.
            makeClip (clip(), { "-f", "lavfi", "-i",
                                "color=c=black:s=1920x1080:r=30:d=1,format=yuv420p,geq=lum='16+6*N':cb=128:cr=128",
                                "-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-bf", "2", "-pix_fmt", "yuv420p" });
        }
        static void TearDownTestSuite()   { delete folder; folder = nullptr; }
        static juce::File clip()          { return folder->child ("large clip.mov"); }

        // Shared by the suite's tests: made once before the first and deleted after the last.
        inline static testing_support::TempFolder* folder = nullptr;
    };
}

TEST_F (LargeClip, TheSnapshotIsThePictureOnScreenAtTheClipsOwnSize)
{
    VideoPlayer player;
    std::string error;
    ASSERT_TRUE (player.open (clip(), &error)) << error;
    // The view is a sixth of the clip's width, so the later check that the snapshot is 1920 wide
    // tells it apart from the shown picture.
    ASSERT_TRUE (player.setOutputSize (320, 180, 1.0));   // a small view

    // Positions n / 30 s land on picture n of the 30 fps clip; 29 is its last.
    for (const int n : { 0, 7, 16, 29 })
    {
        SCOPED_TRACE (n);
        player.setPosition (n / 30.0);
        player.getFrameForDisplay();   // as the view draws it
        const auto shown = player.getCurrentFrameImage();
        ASSERT_EQ (shown.getWidth(), 320);
        ASSERT_EQ (frameIndexOf (shown), n);

        juce::String why;
        // Decoded again at full size for where the player stands, rather than the 320-wide picture
        // shown.
        const auto picture = SinglePictureDecoder::currentPicture (player, &why);
        ASSERT_TRUE (picture.isValid()) << why;
        EXPECT_EQ (picture.getWidth(), 1920);
        EXPECT_EQ (picture.getHeight(), 1080);
        EXPECT_EQ (frameIndexOf (picture), n);
    }

    testing_support::TempFolder out;
    // The name holds spaces and shell substitution characters; the write must still succeed under
    // exactly that name.
    const auto target = out.child ("snap $(touch x).jpg");
    ASSERT_EQ (JpegFile::write (SinglePictureDecoder::currentPicture (player), target), "");
    const auto written = readJpeg (target);
    EXPECT_EQ (written.getWidth(), 1920);
    EXPECT_EQ (written.getHeight(), 1080);
    // The loop left the player at picture 29.
    EXPECT_EQ (frameIndexOf (written), 29);
}

TEST (SinglePictureDecoder, WhatCannotBeDecodedGivesNoPicture)
{
    testing_support::TempFolder folder;
    const auto text = folder.child ("text.mov");
    text.replaceWithText ("not a clip");

    // A missing file, text named as a clip, a clip with sound only, and a folder: each must give
    // no picture and an error text.
    for (const auto& file : { folder.child ("missing.mov"), text, fixture ("audio_48k.wav"), folder.get() })
    {
        juce::Image picture;
        const auto result = SinglePictureDecoder::pictureAt (file, 0.0, picture);
        EXPECT_FALSE (result.hasPicture) << file.getFullPathName();
        EXPECT_TRUE (picture.isNull()) << file.getFullPathName();
        EXPECT_FALSE (result.errorText.empty());
    }

    VideoPlayer closed;
    // A player that never opened gives a null image rather than a picture.
    EXPECT_TRUE (SinglePictureDecoder::currentPicture (closed).isNull());
}

TEST (JpegFile, ReplacesThePictureWholeOrNotAtAll)
{
    testing_support::TempFolder folder;
    const auto target = folder.child ("snap.jpg");
    juce::Image red (juce::Image::RGB, 400, 300, false), blue (juce::Image::RGB, 64, 48, false);
    juce::Random random (7);
    for (int y = 0; y < red.getHeight(); ++y)   // noise: the JPEG cannot be small
        for (int x = 0; x < red.getWidth(); ++x)
            red.setPixelAt (x, y, juce::Colour ((juce::uint8) 255, (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256)));
    blue.clear (blue.getBounds(), juce::Colours::blue);

    ASSERT_EQ (JpegFile::write (red, target), "");
    // The smaller blue picture replaces the red one whole: width 64 and a strong blue channel read
    // back.
    ASSERT_EQ (JpegFile::write (blue, target), "");
    const auto second = readJpeg (target);
    EXPECT_EQ (second.getWidth(), 64);
    EXPECT_GT (second.getPixelAt (10, 10).getBlue(), 200);
    const auto kept = bytesOf (target);

    juce::String error;
    {
        const FileSizeLimit nearlyFull (20000);   // the noisy picture does not fit
        error = JpegFile::write (red, target);
    }
    EXPECT_TRUE (error.contains ("File too large")) << error;
    // The failed write leaves the previous file byte for byte.
    EXPECT_EQ (bytesOf (target), kept);

    EXPECT_TRUE (JpegFile::write (red, folder.child ("none/snap.jpg")).contains ("does not exist"));
    EXPECT_TRUE (JpegFile::write (juce::Image(), target).isNotEmpty());
    // Only the target remains: neither the failed writes nor the replacements leave other files in
    // the folder.
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray { "snap.jpg" });
}

TEST (JpegFile, PosterFramesLiveInTheLibrarysThumbnailsFolder)
{
    testing_support::TempFolder library;
    // The id goes into the name as it is, minus sign included.
    EXPECT_EQ (JpegFile::posterFrameFile (library.get(), -7), library.child ("Thumbnails/img-7.jpg"));
    EXPECT_EQ (JpegFile::posterFrameFile (library.get(), 42), library.child ("Thumbnails/img42.jpg"));

    juce::Image picture (juce::Image::RGB, 32, 24, true);
    ASSERT_EQ (JpegFile::writePosterFrame (picture, library.get(), 42), "");
    EXPECT_EQ (readJpeg (library.child ("Thumbnails/img42.jpg")).getWidth(), 32);
}
