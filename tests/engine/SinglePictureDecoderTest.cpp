// Imports, thumbnails, poster frames and snapshots read single pictures without
// the player: the decoder must take and refuse the same files as the player,
// with the same words, show the same pictures, and give up when told to.
#include "engine/SinglePictureDecoder.h"
#include "engine/VideoPlayer.h"
#include "support/HostileMedia.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace testing_support;

namespace
{
    // Returns the largest difference in any one colour channel over all pixels, ignoring alpha, so
    // one number bounds the whole picture; for example (10, 20, 30) against (12, 19, 30) gives 2.
    // It reads b at a's coordinates, so callers must first check that both pictures are the same
    // size.
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
                // Red, green and blue are each compared on their own, so the result is a channel
                // difference and never a sum over channels.
                largest = std::max ({ largest, std::abs (ca.getRed() - cb.getRed()),
                                      std::abs (ca.getGreen() - cb.getGreen()), std::abs (ca.getBlue() - cb.getBlue()) });
            }
        return largest;
    }
}

TEST (SinglePictureDecoder, takesAndRefusesWhatThePlayerDoesAndShowsItsFirstPicture)
{
    // The made-up files live in a scratch folder, and t names a file inside it.
    TempFolder temp;
    const auto t = [&] (const char* name) { return temp.child (name); };

    // The table below refers to files in this folder by name, so making them must succeed before
    // any file is checked.
    ASSERT_TRUE (makeUnplayableMovFiles (temp.get()));
    // A plain text file with a film's extension, so it cannot be refused by its name alone.
    ASSERT_TRUE (t ("letter.mov").replaceWithText ("this is a letter, not a film"));

    // Eight shipped clips, then ten files made in the scratch folder, including two cut-short
    // copies of shipped clips at a tenth and at half their length.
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
        // Each failure below names the file being checked.
        SCOPED_TRACE (file.getFileName().toStdString());

        // A fresh player for each file, so nothing opened before can change what this file gives.
        VideoPlayer player;
        std::string playerError;
        const bool playerOpened = player.open (file, &playerError);

        juce::Image picture;
        // The probe reads the same file on its own, with no player involved.
        const auto probed = SinglePictureDecoder::firstPicture (file, picture);

        // An ASSERT inside the loop ends the whole test at the first file where the two disagree,
        // and prints both error texts.
        ASSERT_EQ (probed.opened, playerOpened) << "player: " << playerError << " probe: " << probed.errorText;

        if (! playerOpened)
        {
            // A refusal must use exactly the player's words, not just any error.
            EXPECT_EQ (probed.errorText, playerError);
            ++refused;
            continue;
        }

        ++opened;
        // Right after opening, the player's current picture is the first one, and it is what the
        // probe's picture must match.
        const auto expected = player.getCurrentFrameImage();
        player.close();
        ASSERT_TRUE (probed.hasPicture);
        ASSERT_EQ (picture.getWidth(), expected.getWidth());
        ASSERT_EQ (picture.getHeight(), expected.getHeight());
        // Decoding and conversion may round each channel slightly, so up to 2 is allowed.
        EXPECT_LE (largestDifference (picture, expected), 2);
    }

    // Both kinds are in the table.
    EXPECT_EQ (opened, 8);
    // With 18 files and exactly 8 expected to open, a loop that runs to its end leaves 10 refused.
    EXPECT_GE (refused, 8);
}

TEST (SinglePictureDecoder, aPictureOfTheSameSizeIsDrawnIntoTheSameMemory)
{
    juce::Image picture;
    ASSERT_TRUE (SinglePictureDecoder::firstPicture (mediaFile ("video_h264_aac.mov"), picture).hasPicture);
    // Only the address is kept and compared; the pixels themselves are never read through it.
    const auto* pixels = juce::Image::BitmapData (picture, juce::Image::BitmapData::readOnly).data;

    // A second clip of the same size must be drawn over the same pixel memory, with no new
    // allocation.
    ASSERT_TRUE (SinglePictureDecoder::firstPicture (mediaFile ("video_bframes.mov"), picture).hasPicture);
    EXPECT_EQ (juce::Image::BitmapData (picture, juce::Image::BitmapData::readOnly).data, pixels);

    // A picture someone else still holds is left as it is.
    const auto held = picture;
    // Because that memory is shared, the decoder must give picture new memory instead of writing
    // over what held shows.
    ASSERT_TRUE (SinglePictureDecoder::firstPicture (mediaFile ("frame_index.mov"), picture).hasPicture);
    EXPECT_EQ (juce::Image::BitmapData (held, juce::Image::BitmapData::readOnly).data, pixels);
    EXPECT_NE (juce::Image::BitmapData (picture, juce::Image::BitmapData::readOnly).data, pixels);
    // The width asserted for frame_index.mov's picture, which confirms a real picture was written
    // into the new memory.
    EXPECT_EQ (picture.getWidth(), 160);
}

namespace
{
    // The two ways a single picture is asked for: the first one (imports,
    // camera thumbnails) and the one at a time (poster frames, snapshots).
    struct Way
    {
        // Used in SCOPED_TRACE so a failure says which way was taken.
        const char* name;
        // Both ways take the same arguments, so one test body can run over either of them.
        std::function<SinglePictureDecoder::Result (const juce::File&, juce::Image&, const SinglePictureDecoder::ShouldStop&)> read;
    };

    // The seconds are captured by value and only used by pictureAt; the first-picture way ignores
    // them.
    std::vector<Way> bothWays (double seconds)
    {
        return {
            { "first picture", [] (const juce::File& f, juce::Image& p, const SinglePictureDecoder::ShouldStop& s)
                               { return SinglePictureDecoder::firstPicture (f, p, s); } },
            { "picture at a time", [seconds] (const juce::File& f, juce::Image& p, const SinglePictureDecoder::ShouldStop& s)
                                   { return SinglePictureDecoder::pictureAt (f, seconds, p, s); } },
        };
    }
}

TEST (SinglePictureDecoder, refusesEveryHostileFileThePlayerRefusesInItsWords)
{
    TempFolder temp;
    // Each row carries a file and a short description of what is wrong with it.
    const auto rows = makeHostileMedia (temp.get());
    ASSERT_FALSE (rows.empty());

    // 0.5 s is the time asked of pictureAt for every hostile file.
    for (const auto& way : bothWays (0.5))
    {
        for (const auto& r : rows)
        {
            SCOPED_TRACE (std::string (way.name) + ": " + r.what);

            VideoPlayer player;
            std::string playerError;
            const bool playerOpened = player.open (r.file, &playerError);
            // A file the player opens as sound only should be opened by neither way, because there
            // is no picture to take.
            const bool playerShowsPictures = playerOpened && player.getInfo().type == MediaType::video;
            // The stream size is read before close, because the picture must match it.
            const auto size = player.getStreamInfo();
            player.close();

            juce::Image picture;
            // A default ShouldStop is passed in.
            const auto result = way.read (r.file, picture, {});

            // When the player refuses a file, both ways must refuse it too, leave no picture
            // behind, and report the player's exact text.
            if (! playerOpened)
            {
                EXPECT_FALSE (result.opened);
                EXPECT_FALSE (result.hasPicture);
                EXPECT_TRUE (picture.isNull());
                EXPECT_EQ (result.errorText, playerError);
                continue;
            }

            // A sound recording opens in the player but has no picture to take.
            EXPECT_EQ (result.opened, playerShowsPictures) << result.errorText;
            // A file may open and still give no picture, so the size is only compared when one
            // came back.
            if (result.hasPicture)
            {
                EXPECT_EQ (picture.getWidth(), size.width);
                EXPECT_EQ (picture.getHeight(), size.height);
            }
        }
    }
}

TEST (SinglePictureDecoder, aStopSaidWhileReadingEndsTheWorkWithoutAPicture)
{
    // A clip with reordered pictures, so a read to its end has many blocking reads to ask about.
    const auto clip = mediaFile ("video_bframes.mov");

    // The last picture: a time read to the end of the clip.
    for (const auto& way : bothWays (1.0e6))
    {
        SCOPED_TRACE (way.name);

        // How often a whole read asks whether to stop: once per blocking read.
        std::atomic<int> asked { 0 };
        juce::Image picture;
        // This stop test never stops, so the count is the number of times a full read asks.
        const auto whole = way.read (clip, picture, [&] { ++asked; return false; });
        ASSERT_TRUE (whole.hasPicture) << whole.errorText;
        EXPECT_FALSE (whole.stopped);
        const int reads = asked.load();
        ASSERT_GT (reads, 0) << "nothing asked whether to stop while reading";

        // A stop said on the first read (opening the container), halfway, or on the last one.
        for (const int stopAt : std::set<int> { 1, juce::jmax (1, reads / 2), reads })
        {
            SCOPED_TRACE ("stop at read " + std::to_string (stopAt) + " of " + std::to_string (reads));
            asked = 0;
            juce::Image none;
            // The stop test returns true for the first time on its stopAt-th call.
            const auto result = way.read (clip, none, [&] { return ++asked >= stopAt; });
            EXPECT_TRUE (result.stopped);
            EXPECT_FALSE (result.hasPicture);
            // A stopped read must leave the target picture untouched and null, not half drawn.
            EXPECT_TRUE (none.isNull());
            // The read must not give up before it has been told to stop.
            EXPECT_GE (asked.load(), stopAt);
        }
    }
}
