#include "ACApplication.h"
#include "core/Settings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (ACApplication, languageComesFromTheSettingsThenTheMachineKey)
{
    TemporaryHome home;
    TempFolder folder;
    const auto key = folder.child ("corvela.conf");
    ScopedEnvironment env ("CORVELA_REGISTRY_FILE", key.getFullPathName().toStdString());

    juce::ApplicationProperties store;
    Settings::openStore (store);
    auto& settings = *store.getUserSettings();

    EXPECT_EQ (ACApplication::settleLanguage (settings), "en");          // nothing anywhere
    settings.removeValue (SettingsKeys::language);
    key.replaceWithText ("language=ja\n");
    EXPECT_EQ (ACApplication::settleLanguage (settings), "ja");          // the machine key
    EXPECT_EQ (settings.getValue (SettingsKeys::language), "ja");        // and it is stored
    settings.setValue (SettingsKeys::language, "fr");
    EXPECT_EQ (ACApplication::settleLanguage (settings), "fr");          // the setting wins
}
