#pragma once

#include "support/TestEnvironment.h"

#include <vector>

namespace testing_support
{
    /** A file a user (or an attacker) may hand a player under a media name. */
    struct HostileMedia
    {
        const char* what;
        juce::File file;
        bool mustBeRefused;          // false: it plays what is there or is refused
        const char* errorContains;   // for the refused ones; empty: any text
    };

    /** Makes the hostile files in folder: those of makeUnplayableMovFiles, a
        picture, random bytes and clips cut short. Empty when one could not be
        made. */
    inline std::vector<HostileMedia> makeHostileMedia (const juce::File& folder)
    {
        const auto t = [&] (const char* name) { return folder.getChildFile (name); };

        if (! makeUnplayableMovFiles (folder))
            return {};
        if (! runFfmpeg ({ "-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v", "1",
                           t ("picture.png").getFullPathName() })
            || ! t ("picture.png").copyFileTo (t ("picture.mov")))
            return {};
        {
            juce::MemoryBlock noise (64 * 1024);
            juce::Random random (22);
            for (size_t i = 0; i < noise.getSize(); ++i)
                noise[i] = (char) random.nextInt (256);
            if (! t ("noise.mov").replaceWithData (noise.getData(), noise.getSize()))
                return {};
        }

        return {
            { "more pixels than 8K", t ("huge.mov"), true, "at most 7680 x 4320" },
            { "5000 pictures a second", t ("absurd-rate.mov"), true, "frame rate" },
            { "a WAV file", t ("sound.mov"), true, "" },
            { "a PNG picture", t ("picture.mov"), true, "" },
            { "random bytes", t ("noise.mov"), true, "" },
            { "zero bytes", t ("empty.mov"), true, "" },
            { "a FIFO nobody writes to", t ("fifo.mov"), true, "Not a regular file" },
            { "a folder", t ("folder.mov"), true, "Not a regular file" },
            { "a clip cut at a tenth", truncatedCopy (mediaFile ("video_h264_aac.mov"), t ("tenth.mov"), 0.1), false, "" },
            { "a clip cut in the middle", truncatedCopy (mediaFile ("video_bframes.mov"), t ("half.mov"), 0.5), false, "" },
            { "a recording cut in the middle", truncatedCopy (mediaFile ("audio_aac.m4a"), t ("half.m4a"), 0.5), false, "" },
        };
    }
}
