/*
 * Tests Settings::openStore against a settings file in a temporary home. Values round-trip. A file
 * that cannot be read is kept aside as a numbered damaged copy before the store starts afresh.
 * Copies are numbered 1 to maxDamagedCopies, the same damaged bytes reuse their copy, and once all
 * numbers are taken the oldest copy is overwritten. A file-size limit imitates a full disk, and
 * folders placed at the copy paths make every copy fail, so the result must name the original file
 * instead.
 */
#include "core/Settings.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace testing_support;

namespace
{
    juce::File settingsFile (const TemporaryHome& home)
    {
        return home.get().getChildFile (".config/Corvela/Corvela.settings");
    }

    // Copies sit beside the settings file with the number as a suffix, e.g. number 2 ends in
    // ".damaged-2".
    juce::File damagedCopy (const TemporaryHome& home, int number)
    {
        return settingsFile (home).getSiblingFile ("Corvela.settings.damaged-" + juce::String (number));
    }

    // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // failed write.
    void writeDamaged (const TemporaryHome& home, const juce::String& text)
    {
        settingsFile (home).getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile (home).replaceWithText (text));
    }

    // Each call builds and drops its own store, so every open reads the file from disk again.
    Settings::OpenResult openWith (const TemporaryHome&)
    {
        juce::ApplicationProperties store;
        return Settings::openStore (store);
    }

    /** Writes fail as on a full disk (at most `bytes` per file) for the scope. */
    using ScopedFileSizeLimit = testing_support::FileSizeLimit;
}

TEST (Settings, roundTripInTemporaryHome)
{
    TemporaryHome home;
    {
        juce::ApplicationProperties store;
        const auto opened = Settings::openStore (store);
        EXPECT_FALSE (opened.damaged);
        EXPECT_TRUE (opened.message.isEmpty());
        auto* settings = store.getUserSettings();
        settings->setValue (SettingsKeys::language, "ja");
        settings->setValue (SettingsKeys::autoLaunch, false);
        settings->setValue (SettingsKeys::assetZoom, 160.0);
        settings->setValue (SettingsKeys::showWarningOnImport, "");
    }   // deleting the store writes the pending change

    ASSERT_TRUE (settingsFile (home).existsAsFile());

    juce::ApplicationProperties store;
    EXPECT_FALSE (Settings::openStore (store).damaged);
    auto* settings = store.getUserSettings();
    EXPECT_EQ (settings->getValue (SettingsKeys::language), "ja");
    // A false bool is stored as the text "0", so the raw value and getBoolValue agree.
    EXPECT_EQ (settings->getValue (SettingsKeys::autoLaunch), "0");
    EXPECT_FALSE (settings->getBoolValue (SettingsKeys::autoLaunch, true));
    EXPECT_DOUBLE_EQ (settings->getDoubleValue (SettingsKeys::assetZoom, 120.0), 160.0);
    // An empty stored value reads back as false whatever the default.
    EXPECT_FALSE (settings->getBoolValue (SettingsKeys::showWarningOnImport, true));
    // A key never written returns the default passed in.
    EXPECT_TRUE (settings->getBoolValue (SettingsKeys::notifyNewApp, true));
}

// Three different damaged texts take numbers 1, 2 and 3 in order. The message shown to the user
// must contain the path where each was kept.
TEST (Settings, eachDamagedFileIsKeptUnderItsOwnNumber)
{
    TemporaryHome home;
    const juce::String damaged[] = { "<PROPERTIES><VALUE name=", "not xml at all", "<OTHER/>" };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (damaged[i]);
        writeDamaged (home, damaged[i]);
        const auto opened = openWith (home);
        EXPECT_TRUE (opened.damaged);
        EXPECT_EQ (opened.keptAside, damagedCopy (home, i + 1));
        EXPECT_TRUE (opened.message.contains (opened.keptAside.getFullPathName()));
    }

    // The same damaged bytes again are not kept twice.
    writeDamaged (home, damaged[1]);
    // Text 2 finds its existing copy, number 2, and no fourth copy is made.
    EXPECT_EQ (openWith (home).keptAside, damagedCopy (home, 2));
    EXPECT_FALSE (damagedCopy (home, 4).exists());

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (damagedCopy (home, i + 1).loadFileAsString(), damaged[i]);
}

TEST (Settings, whenAllNumbersAreTakenTheOldestCopyMakesRoom)
{
    TemporaryHome home;
    settingsFile (home).getParentDirectory().createDirectory();
    const auto now = juce::Time::getCurrentTime();

    // Every number is taken. Copy n is n hours old, except copy 3 at 10 hours, so the copy
    // replaced is picked by age, not by number.
    for (int n = 1; n <= Settings::maxDamagedCopies; ++n)
    {
        damagedCopy (home, n).replaceWithText ("copy " + juce::String (n));
        // Copy 3 is the oldest.
        damagedCopy (home, n).setLastModificationTime (now - juce::RelativeTime::hours (n == 3 ? 10 : n));
    }

    writeDamaged (home, "newest damage");
    EXPECT_EQ (openWith (home).keptAside, damagedCopy (home, 3));
    EXPECT_EQ (damagedCopy (home, 3).loadFileAsString(), "newest damage");

    // The copies that were not the oldest must keep their text.
    for (int n : { 1, 2, 4, 5 })
        EXPECT_EQ (damagedCopy (home, n).loadFileAsString(), "copy " + juce::String (n));
}

TEST (Settings, aCopyThatCannotBeWrittenIsReported)
{
    // The disk takes no more bytes: the damaged file itself is moved aside.
    {
        TemporaryHome home;
        writeDamaged (home, "<PROPERTIES><VALUE name=");
        Settings::OpenResult opened;
        {
            // With at most 4 bytes per file, the 24-byte damaged text cannot be copied. The file
            // itself is therefore moved to number 1, leaving no settings file behind.
            ScopedFileSizeLimit fullDisk (4);
            opened = openWith (home);
        }
        EXPECT_EQ (opened.keptAside, damagedCopy (home, 1));
        EXPECT_EQ (damagedCopy (home, 1).loadFileAsString(), "<PROPERTIES><VALUE name=");
        EXPECT_FALSE (settingsFile (home).exists());
    }

    // Nothing can be written or moved where the copies go: the user is told.
    {
        TemporaryHome home;
        writeDamaged (home, "<PROPERTIES><VALUE name=");

        // A folder at each copy path blocks both writing a copy there and moving the file there.
        for (int n = 1; n <= Settings::maxDamagedCopies; ++n)
            damagedCopy (home, n).getChildFile ("occupied").create();

        const auto opened = openWith (home);
        EXPECT_TRUE (opened.damaged);
        // No copy exists, so the message names the original file, which must be left untouched.
        EXPECT_EQ (opened.keptAside, juce::File());
        EXPECT_TRUE (opened.message.contains (settingsFile (home).getFullPathName())) << opened.message;
        EXPECT_EQ (settingsFile (home).loadFileAsString(), "<PROPERTIES><VALUE name=");
    }
}

// getLibraryPath reads through the global appSettings, so the test swaps in its own store and
// restores the old pointer at the end. An empty or relative value falls back to the media folder
// under Documents. A valid path gains a trailing slash.
TEST (Settings, libraryPathFallsBackWhenNotAbsolute)
{
    TemporaryHome home;
    juce::ApplicationProperties store;
    Settings::openStore (store);
    auto* previous = appSettings;
    appSettings = &store;

    const auto expectedDefault = home.get().getChildFile ("Documents").getFullPathName() + "/ARDVANE Corvela/Media/";
    for (const char* bad : { "", "relative/folder/", "Media" })
    {
        store.getUserSettings()->setValue (SettingsKeys::libraryPath, bad);
        EXPECT_EQ (Settings::getLibraryPath(), expectedDefault) << bad;
    }

    store.getUserSettings()->setValue (SettingsKeys::libraryPath, "/data/media");
    EXPECT_EQ (Settings::getLibraryPath(), "/data/media/");

    appSettings = previous;
}
