/*
 * Drives a MainContentComponent over a temporary library folder through its command target and its
 * import path. The fixture sets the library setting to the folder and tears the content down
 * before the command manager. MainContentTestSeam exposes the browser, the players and the import
 * results, which the tests read back after each call.
 */
#include "HostileInstall.h"
#include "MainContentTestSeam.h"
#include "UiTestSupport.h"

#include "engine/save/JpegFile.h"
#include "library/FileAsset.h"
#include "platform/FakeOpener.h"
#include "support/FileCreationWatch.h"
#include "ui/CommandIDs.h"
#include "ui/CommandManager.h"
#include "ui/MainContentComponent.h"
#include "ui/dialogs/AboutComponent.h"
#include "ui/dialogs/MediaInfoComponent.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    struct ContentWithLibrary : ::testing::Test
    {
        ContentWithLibrary()
        {
            settings.values().setValue (SettingsKeys::libraryPath, library.get().getFullPathName() + "/");
        }
        ~ContentWithLibrary() override
        {
            // The content's buttons leave the command manager as they go.
            contentOwner.reset();
            // Runs after the content is gone, so the next test's getCommandManager builds a fresh
            // manager.
            deleteCommandManager();
        }

        // True unless the content's getCommandInfo sets isDisabled.
        bool isEnabled (juce::CommandID id)
        {
            juce::ApplicationCommandInfo info (id);
            content.getCommandInfo (id, info);
            return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        }

        ui_testing::ScopedSettings settings;
        TempFolder library;
        // Owned through a pointer so the destructor can delete it before the command manager;
        // content and seam both refer to it.
        std::unique_ptr<MainContentComponent> contentOwner { std::make_unique<MainContentComponent> (MainContentComponent::AudioDevice::none) };
        MainContentComponent& content = *contentOwner;
        MainContentTestSeam seam { content };
    };
}

TEST_F (ContentWithLibrary, aFileImportedDirectlyJoinsAllMediaWithItsThumbnail)
{
    // The ".m4a" sound goes through the effect chain straight into its
    // waveform: nothing is written to the temporary folder, not even for a while.
    TempFolder temporary;
    // TMPDIR points at the watched folder, so any temporary file an import makes would land there.
    const ScopedEnvironment tmpdir ("TMPDIR", temporary.get().getFullPathName().toStdString());
    FileCreationWatch watch (temporary.get());
    // Without a working watch, the empty check at the end would prove nothing.
    ASSERT_TRUE (watch.isWatching());

    struct Row { const char* fixture; bool video; };
    for (const auto& row : { Row { "video_h264_aac.mov", true }, Row { "audio_aac.m4a", false }, Row { "audio_16bit.wav", false } })
    {
        SCOPED_TRACE (row.fixture);
        // Counted before each import because the rows add to the same library in turn.
        const int before = seam.browser->getAllMedia().size();
        ASSERT_TRUE (content.importFile (mediaFile (row.fixture)));

        auto& allMedia = seam.browser->getAllMedia();
        ASSERT_EQ (allMedia.size(), before + 1);
        // The new item is appended, at the index of the old count.
        auto* item = dynamic_cast<FileAsset*> (allMedia.getAsset (before));
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->getFile(), mediaFile (row.fixture));
        EXPECT_EQ (seam.importedAssetIds.back(), item->getAssetId());
        EXPECT_EQ (item->getThumbnailFile(), JpegFile::posterFrameFile (library.get(), item->getAssetId()));
        const auto picture = juce::ImageFileFormat::loadFrom (item->getThumbnailFile());
        // A video gets a 320-pixel-wide frame as its thumbnail; a sound gets a 1024-wide waveform
        // picture.
        EXPECT_EQ (picture.getWidth(), row.video ? 320 : 1024);
        if (! row.video)
            EXPECT_GT (picture.getPixelAt (512, 285).getBrightness(), 0.2f) << "a 440 Hz tone crosses the middle row";
        EXPECT_TRUE (seam.audioEnabled.load());
    }
    // None of the three imports created anything in TMPDIR.
    EXPECT_EQ (watch.takeCreatedNames().joinIntoString (" "), "");
    // The ".m4a" was rendered by the video player, which stays current.
    EXPECT_EQ (seam.currentPlayer.load(), &seam.videoPlayer);
    EXPECT_EQ (seam.importErrorText, "");
}

TEST_F (ContentWithLibrary, aDamagedFileImportedDirectlyLeavesItsErrorText)
{
    const auto damaged = library.child ("damaged.mov");
    ASSERT_TRUE (damaged.replaceWithText ("not a film"));
    // A failed import adds nothing, and importErrorText starts with the file name.
    EXPECT_FALSE (content.importFile (damaged));
    EXPECT_TRUE (seam.importErrorText.startsWith ("damaged.mov: ")) << seam.importErrorText;
    EXPECT_EQ (seam.browser->getAllMedia().size(), 0);
}

TEST_F (ContentWithLibrary, commandStatesFollowTheScreen)
{
    EXPECT_FALSE (isEnabled (CommandIDs::showProperties));
    EXPECT_FALSE (isEnabled (CommandIDs::save));
    EXPECT_TRUE (isEnabled (CommandIDs::showAbout));

    // The editor enables the per-item commands but disables rename, as the AppCommands table
    // expects.
    content.setEditorVisible (true);
    EXPECT_TRUE (isEnabled (CommandIDs::showProperties));
    EXPECT_TRUE (isEnabled (CommandIDs::save));
    EXPECT_FALSE (isEnabled (CommandIDs::rename));
}

TEST_F (ContentWithLibrary, helpOpensTheManualWithoutAShell)
{
    HostileInstall install;
    FakeOpener opener;
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    install.root.get().setAsCurrentWorkingDirectory();

    EXPECT_TRUE (content.perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::showHelp)));
    const auto arguments = opener.waitForArguments();
    // Restored right after the opener reports and before the checks.
    previousDirectory.setAsCurrentWorkingDirectory();

    EXPECT_EQ (arguments, juce::StringArray (install.english.getFullPathName()));
    EXPECT_FALSE (install.root.child ("pwned").exists());
    // An unknown ID is not performed.
    EXPECT_FALSE (content.perform (juce::ApplicationCommandTarget::InvocationInfo (0x7777)));
}

TEST_F (ContentWithLibrary, aboutAndPropertiesOpenTheirDialogsWithoutHoldingUpTheCommand)
{
    // Finds an open dialog by title among all top-level windows, or returns null if none matches.
    auto findWindow = [] (const juce::String& title) -> juce::DialogWindow*
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (window->getName() == title)
                    return window;
        return nullptr;
    };

    struct Row { int command; const char* title; std::function<bool (juce::Component*)> isPanel; };
    const Row rows[] = {
        { CommandIDs::showAbout, "About", [] (juce::Component* c) { return dynamic_cast<AboutComponent*> (c) != nullptr; } },
        { CommandIDs::showProperties, "Info", [] (juce::Component* c) { return dynamic_cast<MediaInfoComponent*> (c) != nullptr; } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.title);
        // perform returns while the dialog is still up, so the command is not held by a modal
        // loop.
        EXPECT_TRUE (content.perform (juce::ApplicationCommandTarget::InvocationInfo (row.command)));
        auto* window = findWindow (row.title);
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (row.isPanel (window->getContentComponent()));
        // The test deletes the window itself so the next row finds only its own dialog.
        window->exitModalState (0);
        delete window;
    }
}
