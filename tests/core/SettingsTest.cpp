#include "core/Settings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (Settings, roundTripInTemporaryHome)
{
    TemporaryHome home;
    {
        juce::ApplicationProperties store;
        EXPECT_EQ (Settings::openStore (store), juce::File());
        auto* settings = store.getUserSettings();
        settings->setValue (SettingsKeys::language, "ja");
        settings->setValue (SettingsKeys::autoLaunch, false);
        settings->setValue (SettingsKeys::assetZoom, 160.0);
        settings->setValue (SettingsKeys::showWarningOnImport, "");
    }   // deleting the store writes the pending change

    const auto file = home.get().getChildFile (".config/Corvela/Corvela.settings");
    ASSERT_TRUE (file.existsAsFile());

    juce::ApplicationProperties store;
    Settings::openStore (store);
    auto* settings = store.getUserSettings();
    EXPECT_EQ (settings->getValue (SettingsKeys::language), "ja");
    EXPECT_EQ (settings->getValue (SettingsKeys::autoLaunch), "0");
    EXPECT_FALSE (settings->getBoolValue (SettingsKeys::autoLaunch, true));
    EXPECT_DOUBLE_EQ (settings->getDoubleValue (SettingsKeys::assetZoom, 120.0), 160.0);
    // An empty stored value reads back as false whatever the default.
    EXPECT_FALSE (settings->getBoolValue (SettingsKeys::showWarningOnImport, true));
    EXPECT_TRUE (settings->getBoolValue (SettingsKeys::notifyNewApp, true));
}

TEST (Settings, damagedFileIsKeptAside)
{
    TemporaryHome home;
    const auto file = home.get().getChildFile (".config/Corvela/Corvela.settings");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=");

    juce::ApplicationProperties store;
    const auto aside = Settings::openStore (store);
    ASSERT_TRUE (aside.existsAsFile());
    EXPECT_EQ (aside.loadFileAsString(), file.loadFileAsString());
}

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
