#include "ACApplication.h"
#include "core/Settings.h"
#include "core/UninterruptibleWork.h"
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

TEST (ACApplicationDeathTest, aQuitWaitsForASaveOrImportThatIsWriting)
{
    // In a child process: the application object is one per process, and a
    // quit ends the message loop for good.
    EXPECT_EXIT ({
        ACApplication app;
        juce::Component dialog;
        dialog.enterModalState (false);
        auto* messages = juce::MessageManager::getInstance();

        {
            const ScopedUninterruptibleWork writing;
            app.systemRequestedQuit();
            messages->runDispatchLoopUntil (700);   // several retries come and go meanwhile
            if (messages->hasStopMessageBeenSent())
                std::_Exit (2);                     // quit while the work was writing
            if (! dialog.isCurrentlyModal())
                std::_Exit (3);                     // its window was cancelled under it
        }

        // Once the work has ended, the next retry cancels the dialog and quits.
        for (int i = 0; i < 400 && ! messages->hasStopMessageBeenSent(); ++i)   // a guard against a hang
            messages->runDispatchLoopUntil (50);
        std::_Exit (messages->hasStopMessageBeenSent() && ! dialog.isCurrentlyModal() ? 0 : 4);
    }, ::testing::ExitedWithCode (0), "");
}
