#include "platform/FileCreationTime.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/time.h>

using namespace FileCreationTime;

TEST (FileCreationTime, birthTimeWhenKnownElseTheEarlierOfModifiedAndChanged)
{
    struct Row { Stamps stamps; int64_t expected; };
    const Row rows[] = {
        { { true, 500, 900, 700 }, 500 },
        { { true, 950, 900, 700 }, 950 },     // a birth time is taken as it is
        { { false, 0, 900, 700 }, 700 },
        { { false, 0, 600, 800 }, 600 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (choose (row.stamps), row.expected);
}

TEST (FileCreationTime, aFileThatCannotBeQueriedIsTheStartOf1970)
{
    testing_support::TempFolder folder;
    EXPECT_EQ (ofFileMs (folder.child ("missing.mov")), 0);
    EXPECT_EQ (ofFileMs (juce::File()), 0);
}

// A copied clip keeps its old modification time: that is the moment it was
// made, unless the file system knows its own birth time, which is later.
TEST (FileCreationTime, aBackdatedFileIsNeverReportedLaterThanItsOwnBirth)
{
    testing_support::TempFolder folder;
    const auto clip = folder.child ("clip.mov");
    const auto before = juce::Time::currentTimeMillis() - 2000;
    ASSERT_TRUE (clip.replaceWithText ("x"));

    const int64_t oldMs = 981173106000;   // 2001-02-03
    struct timeval times[2] = { { oldMs / 1000, 0 }, { oldMs / 1000, 0 } };
    ASSERT_EQ (::utimes (clip.getFullPathName().toRawUTF8(), times), 0);

    const auto created = ofFileMs (clip);
    EXPECT_TRUE (created == oldMs || created >= before) << created;
}
