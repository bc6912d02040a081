// The application commands the main content performs: the dialogs, the
// manual, renaming and saving.
#include "ui/MainContentComponent.h"

#include "core/Settings.h"
#include "core/UninterruptibleWork.h"
#include "engine/MediaInfo.h"
#include "engine/save/JpegFile.h"
#include "engine/SinglePictureDecoder.h"
#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "ui/AppCommands.h"
#include "ui/CommandIDs.h"
#include "ui/browser/BrowserMode.h"
#include "ui/chooser/ChooserWindow.h"
#include "platform/FileNames.h"
#include "ui/dialogs/AboutComponent.h"
#include "ui/dialogs/FileExporter.h"
#include "ui/dialogs/MediaInfoComponent.h"
#include "ui/dialogs/ModalPanel.h"
#include "ui/dialogs/SaveDialogComponent.h"

using namespace juce;

// Gathers everything the command descriptions depend on: whether the editor is shown, the media
// type, the browser mode, whether anything is selected, and kiosk mode. It is built fresh on each
// call.
CommandState MainContentComponent::commandState()
{
    CommandState state;
    state.editorShown = isEditorShown();
    state.mediaType = currentMediaType();
    state.browserMode = browser->getMode();
    std::vector<int> selected;
    browser->getSelectedAssetIds (selected);
    state.anyTileSelected = ! selected.empty();
    state.kioskMode = Desktop::getInstance().getKioskModeComponent() != nullptr;
    return state;
}

void MainContentComponent::showInfoDialog()
{
    auto* panel = new MediaInfoComponent();
    // With no open player, the panel is shown without any media.
    if (auto* player = currentPlayer.load())
        panel->setMedia (player->getInfo());
    AppCommands::launchDialog (TRANS("Info"), panel, 600, 333);
}

void MainContentComponent::showAboutBox()
{
    AppCommands::launchDialog (TRANS("About"), new AboutComponent(), 800, 450);
}

void MainContentComponent::renameSelected()
{
    std::vector<int> selected;
    browser->getSelectedAssetIds (selected);
    if (selected.empty())
        return;

    auto* item = browser->findAsset (selected.front());
    if (item == nullptr)
        return;

    // An album is renamed only at the album-list level, meaning albums mode with current album id
    // 0; inside an album the selected item is a file.
    const bool isAlbum = browser->getMode() == BrowserMode::albums && browser->getCurrentAlbumId() == 0;
    const auto newName = AppCommands::askForName (isAlbum ? TRANS("Rename Album") : TRANS("Rename File"), item->getName());
    if (! newName.has_value())
        return;

    String errorText;
    // This is passed to renameAsset so the library can be saved through the browser, with any
    // failure reason written to why.
    const auto record = [this] (String& why) { return browser->saveLibrary (why); };

    switch (AppCommands::renameAsset (*item, isAlbum, *newName, errorText, record))
    {
        case AppCommands::RenameOutcome::renamed:
            browser->refresh();
            break;

        // A failed rename also refreshes the browser before the error text is shown.
        case AppCommands::RenameOutcome::failed:
            browser->refresh();
            NativeMessageBox::showMessageBox (MessageBoxIconType::NoIcon, TRANS("Error renaming file"), errorText);
            break;

        case AppCommands::RenameOutcome::unchanged:
            break;
    }
}

void MainContentComponent::saveCurrentFile()
{
    auto* player = currentPlayer.load();
    if (player == nullptr)
        return;

    const auto info = player->getInfo();
    auto* panel = new SaveDialogComponent (info.type == MediaType::video);
    DialogWindow::LaunchOptions options;
    ModalPanel::setUp (options, TRANS("Save"), panel, 320, 120);
    std::unique_ptr<DialogWindow> window (options.create());

    // A result of 0 means the dialog closed without confirming. The Edit toggle is switched back
    // on without sending a click notification.
    if (window->runModalLoop() == 0)
    {
        editButton.setToggleState (true, dontSendNotification);
        return;
    }

    window->setVisible (false);
    // The panel's choices are read while its window still exists; after reset the panel pointer is
    // not used again.
    const bool soundOnly = panel->isSoundOnly();
    const bool addToLibrary = panel->shouldAddToLibrary();
    // The normalize id is one-based, so subtracting 1 gives the NormalizeMode value; id 1 becomes
    // mode 0.
    const auto mode = (NormalizeMode) (panel->getNormalizeId() - 1);
    window.reset();

    // An audio file, or a video saved as sound only, is written as WAV; anything else is written
    // as MOV, and the chooser's filter follows that choice.
    const bool asWav = info.type == MediaType::audio || soundOnly;
    const auto openFile = FileNames::fromBytes (info.path.toStdString());   // the player's path: the file's own bytes
    const auto destination = ChooserWindow::saveFile (TRANS("Save"),
                                                      AppCommands::proposedSaveFile (openFile, asWav, File::getSpecialLocation (File::userDesktopDirectory)),
                                                      asWav ? "*.wav" : "*.mov");
    // An empty File means the chooser was cancelled.
    if (destination == File())
        return;

    // Either player: a ".wav" written over the sound being played would
    // destroy it just as a video would.
    if (AppCommands::isFileInUse (openFile, destination))
    {
        NativeMessageBox::showMessageBox (MessageBoxIconType::NoIcon, TRANS("Error"),
                                          TRANS("This file is currently in use. Please save the file with a different name or in a different folder."));
        return;
    }

    // Takes the audio path away from the device so the export can drive the player. If that times
    // out, nothing is written and audio stays enabled.
    if (! takeOverAudio())
    {
        NativeMessageBox::showMessageBox (MessageBoxIconType::WarningIcon, TRANS("Error"),
                                          TRANS("The sound device does not respond. Nothing was saved."));
        return;
    }

    // The exporter gets the player, the effect host and the audio callbacks through the SaveRig,
    // and runThread returns here when the export has ended.
    FileExporter exporter (makeSaveRig(), destination, mode);
    {
        const ScopedUninterruptibleWork writing;   // a quit waits for the save
        exporter.runThread();
    }
    // Audio is handed back before the result is inspected, so every return below leaves the device
    // rendering again.
    giveBackAudio();
    const auto result = exporter.getResult();

    // A cancelled save left everything as it was: nothing to tell.
    if (result.cancelled)
        return;

    if (! result.saved)
    {
        NativeMessageBox::showMessageBox (MessageBoxIconType::WarningIcon, TRANS("Error"), result.errorText);
        return;
    }

    if (result.warningText.isNotEmpty())
        NativeMessageBox::showMessageBox (MessageBoxIconType::WarningIcon, TRANS("Warning"), result.warningText);

    // After a successful save, edit mode ends and the Edit toggle is switched off.
    editor.setEditing (false, false);
    editButton.setToggleState (false, dontSendNotification);

    if (addToLibrary)
    {
        // goBack closes the player and hides the editor, and kiosk mode is left, before the saved
        // file is imported. The library is saved only when the import succeeds.
        goBack();
        if (Desktop::getInstance().getKioskModeComponent() != nullptr)
            Desktop::getInstance().setKioskModeComponent (nullptr);
        if (importFile (destination))
            browser->saveLibrary();
    }
}

// videoPlayer is set only when the video player is the current one. The callbacks run this
// component's own prepare and release steps, and deviceSetup reads the current device each time it
// is called, leaving the defaults when no device is open.
SaveRig MainContentComponent::makeSaveRig()
{
    SaveRig rig;
    auto* player = currentPlayer.load();
    rig.player = player;
    rig.videoPlayer = player == &videoPlayer ? &videoPlayer : nullptr;
    rig.effectHost = &effectHost;
    rig.audioEnabled = &audioEnabled;
    rig.prepareToPlay = [this] (int blockSize, double sampleRate) { prepareToPlay (blockSize, sampleRate); };
    rig.releaseResources = [this] { releaseResources(); };
    rig.deviceSetup = [this]
    {
        SaveRig::DeviceSetup setup;
        if (auto* device = deviceManager.getCurrentAudioDevice())
        {
            setup.sampleRate = device->getCurrentSampleRate();
            setup.bufferSize = device->getCurrentBufferSizeSamples();
        }
        return setup;
    };
    return rig;
}

void MainContentComponent::setPosterFrame()
{
    SinglePictureDecoder::Source source;
    // Needs both a current asset and a picture that the video player is showing.
    if (currentAsset == nullptr || ! SinglePictureDecoder::shownPictureSource (videoPlayer, source))
        return;

    // The id is captured instead of the asset pointer, because the callback runs later and looks
    // the asset up again.
    const int assetId = currentAsset->getAssetId();
    posterFramePicture.start (source, [this, assetId] (const Image& picture, const String&)
    {
        if (! picture.isValid())
            return;

        // The poster frame is written into the library folder under the asset's id.
        const File library (Settings::getLibraryPath());
        if (const auto error = JpegFile::writePosterFrame (picture, library, assetId); error.isNotEmpty())
        {
            NativeMessageBox::showMessageBox (MessageBoxIconType::NoIcon, TRANS("Error"), TRANS("Could not write thumbnail.") + "\n" + error);
            return;
        }

        // Read back from the file, so the tile shows what the library keeps;
        // the item may have gone from the library while the picture was read.
        if (auto* asset = browser->getAllMedia().findById (assetId))
        {
            asset->setThumbnail (JpegFile::posterFrameFile (library, assetId));
            browser->refresh();
            browser->saveLibrary();
        }
    });
}

void MainContentComponent::exportSnapshot()
{
    // The file is chosen first; if no picture is shown afterwards, the method returns without
    // writing to it.
    const auto target = ChooserWindow::saveFile (TRANS("Export current frame as jpeg"), File(), "*.jpg");
    if (target == File())
        return;

    SinglePictureDecoder::Source source;
    if (! SinglePictureDecoder::shownPictureSource (videoPlayer, source))
        return;

    // The target is captured by value because the callback runs after this method has returned.
    snapshotPicture.start (source, [target] (const Image& picture, const String&)
    {
        if (! picture.isValid())
            return;

        // The text names the file and why (a full disk, a read-only file).
        if (const auto error = JpegFile::write (picture, target); error.isNotEmpty())
            NativeMessageBox::showMessageBox (MessageBoxIconType::NoIcon, TRANS("Error"), TRANS("Could not write file.") + "\n" + error);
    });
}
