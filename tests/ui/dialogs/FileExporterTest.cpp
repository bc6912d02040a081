/*
 * Tests FileExporter against a real opened AudioPlayer and against a save whose external tool
 * never ends. AudioRig wires a SaveRig to the player, so the exporter reaches the player, the
 * audio flag, and the prepare and release steps only through the rig. The first test runs each
 * row's save to its end and checks the result. It also checks that the source is untouched and
 * audio is enabled again. The second test polls the modal alert from the message loop and clicks
 * Cancel the way a user does. It then checks that the tool's processes end and nothing changed.
 */
#include "engine/AudioPlayer.h"
#include "ui/dialogs/FileExporter.h"
#include "support/NeverEndingSave.h"
#include "support/ShownTexts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    struct AudioRig
    {
        AudioRig()
        {
            // The rig holds pointers and lambdas into this struct, so the struct must outlive
            // every exporter built on its rig.
            rig.player = &player;
            rig.audioEnabled = &audioEnabled;
            rig.prepareToPlay = [this] (int block, double rate) { player.prepareToPlay (block, rate); };
            rig.releaseResources = [this] { player.releaseResources(); };
            rig.deviceSetup = [] { return SaveRig::DeviceSetup(); };
        }

        AudioPlayer player;
        std::atomic<bool> audioEnabled { true };
        SaveRig rig;
    };
}

TEST (FileExporter, runsTheSaveOnItsThreadAndReportsWhatCameOfIt)
{
    TempFolder folder;
    const auto source = folder.child ("tone.wav");
    ASSERT_TRUE (mediaFile ("audio_16bit.wav").copyFileTo (source));

    AudioRig audio;
    std::string error;
    ASSERT_TRUE (audio.player.open (source, &error)) << error;

    struct Row { juce::File destination; bool saved; };
    // The rows cover a fresh name that saves, the source itself that must be refused, and a folder
    // that does not exist.
    const Row rows[] = {
        { folder.child ("saved.wav"), true },
        { folder.child ("./tone.wav"), false },              // the source by another spelling
        { folder.child ("missing/saved.wav"), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.destination.getFullPathName());
        FileExporter exporter (audio.rig, row.destination, NormalizeMode::off);
        exporter.runThread();

        EXPECT_EQ (exporter.getResult().saved, row.saved);
        // A save succeeds exactly when it reports no error text, and fails with some.
        EXPECT_EQ (exporter.getResult().errorText.isEmpty(), row.saved) << exporter.getResult().errorText;
        // After every row, saved or not, the source is unchanged and audio is switched back on.
        EXPECT_TRUE (source.hasIdenticalContentTo (mediaFile ("audio_16bit.wav")));
        EXPECT_TRUE (audio.audioEnabled.load());
    }

    // Only the first row writes this file.
    EXPECT_GT (folder.child ("saved.wav").getSize(), 100000);
    audio.player.close();
}

// In Japanese, so that the shown text is seen to come through the translation.
TEST (FileExporter, cancelEndsAnFfmpegThatNeverEndsAndLeavesEverythingAsItWas)
{
    for (const bool withNewSound : { false, true })
    {
        SCOPED_TRACE (withNewSound ? "with a rendered sound" : "the clip's own sound");
        const ScopedJapaneseMappings japanese;
        NeverEndingSave save;
        FileExporter exporter (save.rig (withNewSound), save.destination, NormalizeMode::off);

        const auto expectedText = juce::String (juce::CharPointer_UTF8 ("\xe6\x9b\xb8\xe3\x81\x8d\xe5\x87\xba\xe3\x81\x97\xe4\xb8\xad"))
                                  + " out.mov";   // "Exporting" in Japanese, then the name
        juce::String shownText;
        int buttons = -1;
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;   // a guard against a hang
        const auto running = std::make_shared<bool> (true);   // the poll outlives the row otherwise

        // Returning true ends the poll. Once the row is over, the shared flag makes the poll end
        // without touching the row's locals.
        pollUntil ([&, running]
        {
            if (! *running)
                return true;
            auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            if (window == nullptr)
                return false;
            shownText = window->getDescription();
            buttons = window->getNumButtons();
            // A deadline past also clicks Cancel, so a tool that never starts fails the checks
            // instead of hanging.
            if ((save.toolIsRunning() && shownText.contains (expectedText)) || juce::Time::getMillisecondCounter() > deadline)
            {
                window->triggerButtonClick (juce::translate ("Cancel"));   // as the user does
                return true;
            }
            return false;
        });

        // This is a fallback that cancels the exporter directly, so runThread still returns if the
        // poll never clicks.
        const ScopedGuard noCancelButton (40000, [&exporter] { exporter.cancel(); });
        EXPECT_FALSE (exporter.runThread());
        *running = false;
        EXPECT_TRUE (shownText.contains (expectedText)) << shownText;
        // Cancel is the only button offered.
        EXPECT_EQ (buttons, 1);
        EXPECT_TRUE (save.toolIsRunning());
        EXPECT_TRUE (exporter.getResult().cancelled);
        EXPECT_FALSE (exporter.getResult().saved);
        EXPECT_TRUE (save.toolProcessesEnd());
        save.expectEverythingAsItWas();
        EXPECT_TRUE (save.audioEnabled.load());
    }
}
