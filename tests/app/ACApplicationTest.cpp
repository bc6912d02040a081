#include "ACApplication.h"
#include "core/Settings.h"
#include "core/UninterruptibleWork.h"
#include "support/NeverEndingSave.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/FileExporter.h"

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

namespace
{

    /** Answers the question that comes up next with the button of that name;
        true in asked when it was the question whether to cancel the save. */
    void answerNextQuestion (const juce::String& button, bool& asked)
    {
        juce::Timer::callAfterDelay (100, [button, &asked]
        {
            auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            asked = question != nullptr && question->getNumButtons() == 2
                    && question->getDescription().contains ("cancel the save");
            if (question != nullptr)
                question->triggerButtonClick (button);
        });
    }

    // The save runs under its window as the Save command runs it; once its
    // ffmpeg runs, the main window's close button asks for the quit, and
    // the question is answered "Yes". 0 when all went as it should.
    int quitAcceptedDuringSave()
    {
        ACApplication app;
        auto* messages = juce::MessageManager::getInstance();
        NeverEndingSave save;
        FileExporter exporter (save.rig (false), save.destination, NormalizeMode::off);
        bool saveEnded = false;
        bool asked = false;

        pollUntil ([&]
        {
            if (! save.toolIsRunning())
                return false;
            answerNextQuestion ("Yes", asked);
            app.systemRequestedQuit();
            return true;
        });
        juce::MessageManager::callAsync ([&]
        {
            const ScopedUninterruptibleWork writing;
            exporter.runThread();
            saveEnded = true;
        });

        const ScopedGuard quitThatNeverEndsTheSave (30000, [&exporter] { exporter.cancel(); });
        for (int i = 0; i < 600 && ! messages->hasStopMessageBeenSent(); ++i)
            messages->runDispatchLoopUntil (50);

        const bool toolEnded = save.toolProcessesEnd();
        save.expectEverythingAsItWas();
        return ! asked ? 2 : ! saveEnded ? 3 : ! messages->hasStopMessageBeenSent() ? 4
             : ! exporter.getResult().cancelled ? 5 : ! toolEnded ? 6 : ::testing::Test::HasFailure() ? 7 : 0;
    }

    // The same, answered "No": the save goes on and the program with it.
    int quitRefusedDuringSave()
    {
        ACApplication app;
        auto* messages = juce::MessageManager::getInstance();
        NeverEndingSave save;
        FileExporter exporter (save.rig (false), save.destination, NormalizeMode::off);
        bool asked = false;
        bool saveEnded = false;
        bool quitMeanwhile = true;
        bool savingMeanwhile = false;

        pollUntil ([&]
        {
            if (! save.toolIsRunning())
                return false;
            answerNextQuestion ("No", asked);
            app.systemRequestedQuit();
            juce::Timer::callAfterDelay (1000, [&]   // any retry would have come meanwhile
            {
                quitMeanwhile = messages->hasStopMessageBeenSent();
                savingMeanwhile = save.anyToolProcessAlive() && exporter.isThreadRunning();
                exporter.cancel();   // ends the test's save
            });
            return true;
        });
        juce::MessageManager::callAsync ([&]
        {
            const ScopedUninterruptibleWork writing;
            exporter.runThread();
            saveEnded = true;
        });

        for (int i = 0; i < 600 && ! saveEnded; ++i)   // a guard against a hang
            messages->runDispatchLoopUntil (50);

        const bool toolEnded = save.toolProcessesEnd();
        return ! asked ? 2 : quitMeanwhile ? 3 : ! savingMeanwhile ? 4 : ! saveEnded ? 5 : ! toolEnded ? 6 : 0;
    }
}

// In child processes: the application object is one per process, and a quit
// ends the message loop for good.
TEST (ACApplicationDeathTest, aQuitDuringASaveAsksThenCancelsTheSaveAndCleansUpBeforeQuitting)
{
    EXPECT_EXIT (std::_Exit (quitAcceptedDuringSave()), ::testing::ExitedWithCode (0), "");
}

TEST (ACApplicationDeathTest, aQuitDuringASaveThatTheUserKeepsDoesNotQuit)
{
    EXPECT_EXIT (std::_Exit (quitRefusedDuringSave()), ::testing::ExitedWithCode (0), "");
}
