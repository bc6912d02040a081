/*
 * GoogleTest cases for FileAsset: the built-in picture chosen from the extension, and a table of
 * renames. Each rename case runs in a fresh temporary folder in which the media file and its
 * siblings are made first. A case checks either that the rename failed with an error and left the
 * file and name untouched, or that the file moved to the expected name with its content and
 * siblings intact.
 */
#include "library/FileAsset.h"
#include "library/LibraryIcons.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using testing_support::TempFolder;

namespace
{
    // Writes the text, replacing any existing file, and returns the file so the call can be used
    // inline.
    juce::File makeFile (const juce::File& f, const juce::String& content)
    {
        f.replaceWithText (content);
        return f;
    }
}

TEST (FileAsset, BuiltInPictureFollowsTheExtension)
{
    EXPECT_TRUE (FileAsset (juce::File ("/m/a.MOV")).getThumbnailImage() == LibraryIcons::videoAsset());
    EXPECT_TRUE (FileAsset (juce::File ("/m/a.m4a")).getThumbnailImage() == LibraryIcons::audioAsset());
    EXPECT_TRUE (FileAsset (juce::File ("/m/a.wav")).getThumbnailImage() == LibraryIcons::audioAsset());
    EXPECT_EQ (FileAsset (juce::File ("/m/a.wav")).getName(), "a.wav");
    EXPECT_EQ (LibraryIcons::videoAsset().getWidth(), 1024);
    EXPECT_EQ (LibraryIcons::albumAsset().getHeight(), 574);
}

TEST (FileAsset, RenameTable)
{
    struct Case
    {
        const char* file;
        std::vector<const char*> siblings;
        const char* requested;
        const char* expectedName;   // null: the rename fails
    };

    // The original extension is kept and any requested one is dropped: holiday.wav becomes
    // holiday.mov, and my.trip becomes my.mov. A name already taken gets "(n)", starting at 2 or
    // going one past a number it already has, so take(4) becomes take(5). An empty name, a slash,
    // a bare extension and ".." fail.
    const std::vector<Case> cases {
        { "clip.mov", {},                     "holiday.wav",  "holiday.mov" },
        { "clip.mov", {},                     "my.trip",      "my.mov" },
        { "clip.mov", {},                     "my.trip.mov",  "my.trip.mov" },
        { "clip.mov", {},                     "clip",         "clip.mov" },
        { "clip.mov", { "take.mov" },         "take",         "take(2).mov" },
        { "clip.mov", { "take.mov", "take(2).mov" }, "take",  "take(3).mov" },
        { "clip.mov", { "take(4).mov" },      "take(4)",      "take(5).mov" },
        { "clip.mov", { "CLIP.mov" },         "CLIP",         "CLIP(2).mov" },
        { "clip.mov", {},                     "Clip",         "Clip.mov" },
        { "voice",    {},                     "speech.wav",   "speech" },
        { "clip.mov", {},                     "a/b",          nullptr },
        { "clip.mov", {},                     "",             nullptr },
        { "clip.mov", {},                     ".mov",         nullptr },
        { "voice",    {},                     "..",           nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.file) + " -> " + c.requested);
        TempFolder folder;
        const auto media = makeFile (folder.child (c.file), "media");

        for (auto* sibling : c.siblings)
            makeFile (folder.child (sibling), sibling);

        FileAsset asset (media);
        juce::String newName (c.requested);
        juce::String error;
        // On success, newName is set to the name actually used.
        const bool ok = asset.rename (newName, &error);

        if (c.expectedName == nullptr)
        {
            EXPECT_FALSE (ok);
            EXPECT_TRUE (error.isNotEmpty());
            EXPECT_EQ (asset.getFile(), media);
            EXPECT_TRUE (media.existsAsFile());
            continue;
        }

        ASSERT_TRUE (ok) << error;
        EXPECT_EQ (newName, c.expectedName);
        EXPECT_EQ (asset.getFile(), folder.child (c.expectedName));
        EXPECT_EQ (asset.getFile().loadFileAsString(), "media");
        EXPECT_EQ (asset.getName(), juce::File (c.file).getFileName());   // the caller renames the item

        for (auto* sibling : c.siblings)
            EXPECT_EQ (folder.child (sibling).loadFileAsString(), sibling);

        // The old file must be gone only when the name changed. "Clip" against "clip.mov" counts
        // as a change.
        if (newName != c.file)
            EXPECT_FALSE (media.exists());
    }
}
