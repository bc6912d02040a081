// A saved clip holds exactly what was trimmed, judged by decoding it: the
// first and last picture, every picture between once and in order, the
// clicks where they sat against the pictures, and tracks of one length.
#include "NumberedClip.h"

#include <thread>

using namespace save_testing;

namespace
{
    // One save to check: the clip to make, how to trim it, and how to treat its sound.
    struct SaveRow
    {
        const char* what;
        numbered::ClipRecipe clip;
        Trim trim;                 // an end below 0: untrimmed
        NormalizeMode mode;        // off on an untrimmed clip: both streams copied
    };

    // A rate of "30000/1001" gives 1001 / 30000, about 0.03337 s a picture, while "30" gives 1 /
    // 30.
    double pictureDuration (const numbered::ClipRecipe& clip)
    {
        const auto rate = juce::StringArray::fromTokens (clip.rate, "/", "");
        return (rate.size() > 1 ? rate[1].getDoubleValue() : 1.0) / rate[0].getDoubleValue();
    }

    /** The source's click that the saved click at (from the saved first picture) should be. */
    std::optional<numbered::Click> sourceClick (const numbered::Decoded& source, const numbered::Click& saved, double shift)
    {
        // Among source clicks with the same id, keeps the one closest to the saved time moved back
        // by shift into the source's time.
        std::optional<numbered::Click> best;
        for (const auto& c : source.clicks)
            if (c.id == saved.id && (! best || std::abs (c.at - (saved.at + shift)) < std::abs (best->at - (saved.at + shift))))
                best = c;
        return best;
    }

    /** Checks a saved file by decoding it against the clip it was saved from
        and the trims it was saved with. */
    void expectExactly (const juce::File& target, const numbered::Decoded& source, const numbered::ClipRecipe& clip,
                        double trimStart, double trimEnd)
    {
        const double fd = pictureDuration (clip);
        // The trim times are turned into picture indices by rounding. At 30000/1001, a trim of
        // 1.001 to 3.003 s gives first 30 and last 89, so 60 pictures.
        const int first = (int) std::lround (trimStart / fd);
        const int last = (int) std::lround (trimEnd / fd) - 1;

        const auto saved = numbered::decode (target);
        ASSERT_FALSE (saved.pictures.empty());
        // The picture numbers in the file start at firstNumber, so an index becomes a number by
        // adding it.
        EXPECT_EQ (saved.pictures.front(), first + clip.firstNumber);
        EXPECT_EQ (saved.pictures.back(), last + clip.firstNumber);
        EXPECT_EQ ((int) saved.pictures.size(), last - first + 1);
        // inOrder requires every picture between the first and the last once and in order, with
        // nothing dropped or repeated.
        EXPECT_TRUE (saved.inOrder());

        // Each click where it sat against the pictures, none lost on the way.
        const double shift = first * fd;
        int expectedClicks = 0;
        for (const auto& c : source.clicks)
            expectedClicks += c.at >= shift && c.at + 0.06 < shift + saved.pictureSeconds ? 1 : 0;
        int matched = 0;
        for (const auto& c : saved.clicks)
        {
            if (c.at + 0.06 >= saved.pictureSeconds)
                continue;   // cut short by the end: its length no longer says which it is
            const auto was = sourceClick (source, c, shift);
            ASSERT_TRUE (was.has_value()) << "a click that is not in the clip at " << c.at;
            // Each click must sit within 2 ms of where it was against the pictures.
            EXPECT_NEAR (c.at + shift, was->at, 0.002) << "click " << was->id;
            ++matched;
        }
        // Matched and expected counts must agree, so no click is lost and none appears that was
        // not expected.
        EXPECT_EQ (matched, expectedClicks);

        EXPECT_NEAR (saved.pictureSeconds, (last - first + 1) * fd, 0.002);
        // The sound may differ from the pictures in length by less than one picture.
        EXPECT_NEAR (saved.soundSeconds, saved.pictureSeconds, fd);
    }

    /** Saves the row's clip trimmed and checks the saved file by decoding it. */
    void saveAndCheck (const SaveRow& row)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        testing_support::TempFolder folder;
        // Clips are made once from the recipe and reused across tests.
        const auto clip = numbered::cached (row.clip);
        // The source is decoded first, so the saved file can be judged against it.
        const auto source = numbered::decode (clip);
        ASSERT_FALSE (source.pictures.empty());

        rig.open (rig.video, clip);
        setTrim (rig.video, row.trim);

        const auto target = folder.child ("saved.mov");
        const auto result = SaveJob (rig.forPlayer (rig.video)).exportFile (target, row.mode);
        ASSERT_TRUE (result.saved) << result.errorText;
        // The player's trims are used rather than the row's, so wholeClip's end below 0 becomes
        // the real end the player set.
        expectExactly (target, source, row.clip, rig.video.getTrimStart(), rig.video.getTrimEnd());
    }

    // The streams start at the given time instead of 0, at the given picture rate.
    numbered::ClipRecipe startingAt (double seconds, const char* rate = "30")
    {
        numbered::ClipRecipe c;
        c.streamsStart = seconds;
        c.rate = rate;
        return c;
    }

    // The sound starts the given number of seconds after the first picture.
    numbered::ClipRecipe soundLate (double seconds)
    {
        numbered::ClipRecipe c;
        c.soundLate = seconds;
        return c;
    }

    // Reordered pictures in groups of 30, over 9 seconds by default.
    numbered::ClipRecipe withBFrames (double seconds = 9.0)
    {
        numbered::ClipRecipe c;
        c.seconds = seconds;
        c.bFrames = true;
        c.gop = 30;
        return c;
    }

    // An end below 0 means untrimmed.
    constexpr Trim wholeClip { 0.0, -1.0 };
}

TEST (ExactSave, StreamsThatDoNotStartAtZero)
{
    // At 30 per second, a trim of 0.5 to 2.5 s gives first 15 and last 74: 60 pictures.
    const std::vector<SaveRow> rows {
        { "both at 1 s, trimmed",           startingAt (1.0, "30000/1001"), { 1.001, 3.003 }, NormalizeMode::off },
        { "both at 1 s, untrimmed, copied", startingAt (1.0),               wholeClip,        NormalizeMode::off },
        { "both at 10 s, trimmed",          startingAt (10.0),              { 0.5, 2.5 },     NormalizeMode::off },
        { "both at 10 s, untrimmed, copied", startingAt (10.0),             wholeClip,        NormalizeMode::off },
        { "both at 10 s, normalised",       startingAt (10.0),              wholeClip,        NormalizeMode::halfScale },
    };
    for (const auto& row : rows)
        saveAndCheck (row);
}

TEST (ExactSave, SoundThatStartsAfterTheFirstPicture)
{
    const std::vector<SaveRow> rows {
        { "40 ms late, normalised",            soundLate (0.04), wholeClip,      NormalizeMode::fullScale },
        { "40 ms late, trimmed",               soundLate (0.04), { 0.0, 3.0 },   NormalizeMode::off },
        { "0.5 s late, trimmed from the start", soundLate (0.5), { 0.0, 3.0 },   NormalizeMode::off },
        { "0.5 s late, untrimmed, copied",     soundLate (0.5),  wholeClip,      NormalizeMode::off },
        { "0.5 s late, trimmed after it starts", soundLate (0.5), { 1.0, 3.5 },  NormalizeMode::off },
    };
    for (const auto& row : rows)
        saveAndCheck (row);
}

TEST (ExactSave, ReorderedPictures)
{
    numbered::ClipRecipe pcm = withBFrames();
    pcm.soundCodec = "pcm_s16le";
    const std::vector<SaveRow> rows {
        { "GOP 30, 2.0 to 7.5 s",             withBFrames(), { 2.0, 7.5 },    NormalizeMode::off },
        { "GOP 30, mid-GOP 2.5 to 7.4 s",     withBFrames(), { 2.5, 7.4 },    NormalizeMode::off },
        { "GOP 30, one picture",              withBFrames(), { 3.0, 3.0 + 1.0 / 30.0 }, NormalizeMode::off },
        { "GOP 30, untrimmed, copied",        withBFrames(), wholeClip,       NormalizeMode::off },
        { "GOP 30, PCM sound, 0.9 to 5.2 s",  pcm,           { 0.9, 5.2 },    NormalizeMode::broadcast },
    };
    for (const auto& row : rows)
        saveAndCheck (row);
}

TEST (ExactSave, AClipChangedOnDiskIsSavedFromTheFileOpenedOrNotAtAll)
{
    // The same pictures and clicks, numbered and timed otherwise: a save that
    // mixed the two files would show it.
    numbered::ClipRecipe original, other;
    // The other clip numbers its pictures from 500 and puts its first click at a different time,
    // so any picture or click taken from it shows.
    other.firstNumber = 500;
    other.firstClick = 0.35;

    enum class Change { replaced, writtenTo };
    enum class When { beforeTheSave, asTheSaveReads };
    struct ChangeRow { const char* what; Change change; When when; Trim trim; bool saved; };
    const std::vector<ChangeRow> rows {
        { "replaced before the save",             Change::replaced,  When::beforeTheSave, { 0.5, 2.5 }, false },
        { "written to before the save",           Change::writtenTo, When::beforeTheSave, { 0.5, 2.5 }, false },
        { "replaced while the sound renders",     Change::replaced,  When::asTheSaveReads, { 0.5, 2.5 }, true },
        { "replaced as the copy starts",          Change::replaced,  When::asTheSaveReads, wholeClip,    true },
    };

    const auto source = numbered::decode (numbered::cached (original));
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        testing_support::TempFolder folder;
        const auto clip = folder.child ("clip.mov"), replacement = folder.child ("other.mov");
        ASSERT_TRUE (numbered::cached (original).copyFileTo (clip));
        ASSERT_TRUE (numbered::cached (other).copyFileTo (replacement));
        rig.open (rig.video, clip);
        setTrim (rig.video, row.trim);

        // An ASSERT inside this lambda returns only from the lambda, but its failure is still
        // recorded.
        auto change = [&]
        {
            if (row.change == Change::replaced)
                ASSERT_TRUE (replacement.moveFileTo (clip));
            else
                ASSERT_TRUE (clip.appendText ("more"));
        };
        bool pending = row.when == When::asTheSaveReads;
        SaveHooks hooks;
        // std::exchange makes the change happen exactly once, on the first progress report.
        hooks.progress = [&] (double) { if (std::exchange (pending, false)) change(); };
        if (row.when == When::beforeTheSave)
            change();

        const auto target = folder.child ("saved.mov");
        const auto result = SaveJob (rig.forPlayer (rig.video), hooks).exportFile (target, NormalizeMode::off);
        EXPECT_EQ (result.saved, row.saved) << result.errorText;
        // A save that went the wrong way has nothing further that can be checked.
        if (result.saved != row.saved)
            continue;
        if (! row.saved)
        {
            // The refusal must say that the file changed on disk and give its full path.
            EXPECT_TRUE (result.errorText.contains ("changed on disk")) << result.errorText;
            EXPECT_TRUE (result.errorText.contains (clip.getFullPathName())) << result.errorText;
            // A refused save leaves nothing at the destination.
            EXPECT_FALSE (target.exists());
            continue;
        }
        // Proves the file really was changed during the save, not after it.
        EXPECT_FALSE (pending);
        // Judged against the original's decode: the saved file must hold only what was in the file
        // as it was opened.
        expectExactly (target, source, original, rig.video.getTrimStart(), rig.video.getTrimEnd());
    }
}
