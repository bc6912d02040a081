#include "platform/FileNames.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using testing_support::TempFolder;

TEST (FileNames, namesAreTakenApartAsBytes)
{
    struct Row { std::string path, extension, shown; };
    const Row rows[] = {
        { "/m/clip.MOV",         ".MOV", "clip.MOV" },
        { "/m/voil\xe0.mov",     ".mov", "voil\xef\xbf\xbd.mov" },   // Latin-1, shown with U+FFFD
        { "/m/\x80\xc0.wav",     ".wav", "\xef\xbf\xbd\xef\xbf\xbd.wav" },
        { "/m/caf\xc3\xa9.wav",  ".wav", "caf\xc3\xa9.wav" },           // UTF-8 stays as it is
        { "/m/noextension",      "",     "noextension" },
        { "/m.d/noextension",    "",     "noextension" },
    };
    for (const auto& row : rows)
    {
        const auto file = FileNames::fromBytes (row.path);
        EXPECT_EQ (file.getFullPathName().toStdString(), row.path);
        EXPECT_EQ (FileNames::extensionOf (file), row.extension) << row.path;
        EXPECT_EQ (FileNames::displayName (file).toStdString(), row.shown) << row.path;
    }
    EXPECT_TRUE (FileNames::hasExtension (FileNames::fromBytes ("/m/voil\xe0.MoV"), "mov"));
    EXPECT_FALSE (FileNames::hasExtension (FileNames::fromBytes ("/m/voil\xe0.mov"), "m4a"));
}

TEST (FileNames, freeNamesCountOnFromABracketedNumber)
{
    TempFolder folder;
    for (const char* taken : { "clip.mov", "clip(3).mov", "clip(4).mov", "notes" })
        ASSERT_TRUE (folder.child (taken).create());

    struct Row { const char* name; const char* expected; };
    const Row rows[] = {
        { "new.mov", "new.mov" }, { "clip.mov", "clip(2).mov" }, { "clip(3).mov", "clip(5).mov" }, { "notes", "notes(2)" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (FileNames::firstFreeChild (folder.get(), row.name).getFileName(), row.expected) << row.name;
}
