/*
 * Main window content: a header bar holding back, add, settings and edit buttons and a title, an
 * asset browser, and an editor with its toolbar. It is also the audio source that feeds the
 * current player through the effect host. The browser and the editor take turns: setEditorVisible
 * swaps which set of controls is visible, and goBack steps out one level at a time. It listens to
 * the browser and to both players, and currentPlayer, audioEnabled and deviceBlocks are shared
 * with the audio thread so a save can take the render away from the device. It is also the command
 * target for the program's commands.
 */
#include "ui/MainContentComponent.h"
#include "platform/FileNames.h"

#include "BinaryData.h"
#include "core/CameraConnectionPath.h"
#include "ui/CommandIDs.h"
#include "ui/CommandManager.h"
#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "ui/SettingsComponent.h"
#include "ui/chooser/ChooserWindow.h"
#include "ui/editor/AudioPlayerComponent.h"

#include <cstdio>
#include <utility>

using namespace juce;

namespace
{
    // The header height also sizes the square header buttons and sets where the browser and editor
    // begin.
    constexpr int headerHeight = 41;
    constexpr int toolbarHeight = 50;

    // A name with no matching resource gives a null Image.
    Image headerPicture (const String& name)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        return data != nullptr ? ImageCache::getFromMemory (data, size) : Image();
    }
}

MainContentComponent::MainContentComponent (AudioDevice device)
{
    browser = std::make_unique<AssetBrowserComponent>();
    addAndMakeVisible (*browser);
    addAndMakeVisible (navBar);
    addChildComponent (toolbar);
    addChildComponent (editor);
    editor.setEffectHost (&effectHost);
    browser->addListener (this);
    toolbar.addListener (this);

    backButton.setButtonText (TRANS ("Back"));
    setHeaderPictures (backButton, "Header_BTN_Back");
    addChildComponent (backButton);
    backButton.addListener (this);

    settingsButton.setButtonText (TRANS ("Settings"));
    setHeaderPictures (settingsButton, "Header_BTN_Preferences");
    addAndMakeVisible (settingsButton);
    settingsButton.addListener (this);

    addButton.setButtonText (TRANS ("Add"));
    setHeaderPictures (addButton, "Header_BTN_Add");
    addAndMakeVisible (addButton);
    addButton.addListener (this);

    editButton.setButtonText (TRANS ("Edit"));
    setHeaderPictures (editButton, "Header_BTN_Edit");
    editButton.setClickingTogglesState (true);
    addChildComponent (editButton);
    editButton.addListener (this);

    titleLabel.setColour (Label::textColourId, Colour (0xff8c8c8c));
    titleLabel.setJustificationType (Justification::centred);
    addAndMakeVisible (titleLabel);

    setSize (1040, 600);

    // Registers the commands, and getCommandManager creates the command manager if none exists.
    getCommandManager()->registerAllCommandsForTarget (this);

    audioPlayer.addChangeListener (this);
    videoPlayer.addChangeListener (this);
    browser->addChangeListener (this);

    // Only openDefault opens a device; a missing device is remembered for showStartUpWarnings.
    if (device == AudioDevice::openDefault)
    {
        setAudioChannels (0, 2);
        noAudioDeviceToTell = deviceManager.getCurrentAudioDevice() == nullptr;
    }
}

void MainContentComponent::showStartUpWarnings()
{
    // The exchange clears the flag, so the warning is shown at most once.
    if (! std::exchange (noAudioDeviceToTell, false))
        return;
    NativeMessageBox::showMessageBox (MessageBoxIconType::WarningIcon, TRANS ("No audio device found"),
                                      TRANS ("Corvela requires an audio device to operate. Please check that an audio device is correctly installed and enabled."));
}

MainContentComponent::~MainContentComponent()
{
    // The video view draws from videoPlayer on the OpenGL thread, and the
    // players are destroyed before the editor: the view goes first, and its
    // drawing with it.
    editor.setPlayer (nullptr);
    // Audio callbacks are stopped before the listeners are removed and the members are destroyed.
    shutdownAudio();
    audioPlayer.removeChangeListener (this);
    videoPlayer.removeChangeListener (this);
    browser->removeChangeListener (this);
    browser->removeListener (this);
    toolbar.removeListener (this);
}

// Loads four resources: the name followed by _Off_png, _Hover_png, _On_png and _Disabled_png, for
// example "Header_BTN_Back_Off_png".
void MainContentComponent::setHeaderPictures (CVImageButton& button, const String& name)
{
    button.setImages (headerPicture (name + "_Off_png"), headerPicture (name + "_Hover_png"),
                      headerPicture (name + "_On_png"), headerPicture (name + "_Disabled_png"));
}

void MainContentComponent::useAddPictures (bool cameraMode)
{
    setHeaderPictures (addButton, cameraMode ? "Header_BTN_Import" : "Header_BTN_Add");
    addButton.repaint();
}

//==============================================================================
bool MainContentComponent::isEditorShown() const
{
    // The Edit button is visible exactly when setEditorVisible last showed the editor.
    return editButton.isVisible();
}

void MainContentComponent::setEditorVisible (bool show)
{
    const bool browserWasVisible = browser->isVisible();
    browser->setVisible (! show);

    // resized() leaves a hidden browser alone, so it may have missed a resize.
    if (! show && ! browserWasVisible)
        browser->setBounds (0, headerHeight, getWidth(), getHeight() - headerHeight);

    // Back is shown in the editor, and in the browser whenever it is not showing all media.
    backButton.setVisible (show || browser->getMode() != BrowserMode::allMedia);
    editButton.setVisible (show);
    toolbar.setVisible (show);
    editor.setVisible (show);
    titleLabel.setVisible (show);
    settingsButton.setVisible (! show);
    addButton.setVisible (! show);
    // Command states depend on whether the editor is shown.
    getCommandManager()->commandStatusChanged();
}

void MainContentComponent::goBack()
{
    // Steps out one level: from the editor to the browser, from an open album to the album list,
    // or from any other mode to all media.
    if (isEditorShown())
    {
        if (auto* player = currentPlayer.load())
        {
            player->stop();
            player->close();
        }
        setEditorVisible (false);
        currentAsset = nullptr;
        return;
    }

    if (browser->getMode() == BrowserMode::albums && browser->getCurrentAlbumId() != 0)
    {
        browser->setCurrentAlbum (0);
        currentAsset = nullptr;
        return;
    }

    browser->setMode (BrowserMode::allMedia);
    backButton.setVisible (false);
    currentAsset = nullptr;
}

void MainContentComponent::buttonClicked (Button* button)
{
    if (button == &backButton)
    {
        // Back always leaves kiosk mode.
        Desktop::getInstance().setKioskModeComponent (nullptr);

        if (editor.isEditing())
        {
            // Back drops the edits without asking; the Edit toggle's own
            // (asynchronous) click then leaves edit mode with nothing to ask.
            editor.resetEdits();
            editButton.triggerClick();
        }
        goBack();
    }
    else if (button == &settingsButton)
    {
        showPreferences();
    }
    else if (button == &addButton)
    {
        showAddMenu();
    }
    else if (button == &editButton)
    {
        // The click has already flipped the toggle's state; the editor's mode is flipped to match.
        editor.setEditing (! editor.isEditing(), true);
    }
}

void MainContentComponent::cameraPathChanged()
{
    // The lock lets this be called from a thread other than the message thread.
    const MessageManagerLock lock;
    auto& modeBox = browser->getModeBox();

    // An open popup is closed before the camera item's enabled state changes.
    if (modeBox.isPopupActive())
        modeBox.hidePopup();

    // A connected camera enables camera mode and points the browser at it. The browser switches to
    // the camera only when the editor is hidden.
    if (cameraConnectionPath != File() && cameraConnectionPath.exists())
    {
        modeBox.setItemEnabled (BrowserMode::camera, true);
        browser->setCameraFolder (cameraConnectionPath.getFullPathName());

        if (browser->getMode() == BrowserMode::albums && browser->getCurrentAlbumId() != 0)
            browser->setCurrentAlbum (0);

        if (! isEditorShown())
            browser->setMode (BrowserMode::camera);
        return;
    }

    // With no camera, the browser leaves camera mode before the item is disabled.
    if (browser->getMode() == BrowserMode::camera)
        browser->setMode (BrowserMode::allMedia);
    modeBox.setItemEnabled (BrowserMode::camera, false);
}

void MainContentComponent::settingsChanged()
{
    std::fputs ("Settings Updated", stdout);
    std::fflush (stdout);
    browser->loadLibrary();
}

void MainContentComponent::changeListenerCallback (ChangeBroadcaster* source)
{
    if (source == &audioPlayer || source == &videoPlayer)
    {
        auto* player = currentPlayer.load();
        // Both players report here, and the transport state is read from whichever player is
        // current.
        transportStateChanged (player != nullptr && player->isPlaying() ? TransportState::playing : TransportState::stopped);
        return;
    }

    if (source != browser.get())
        return;

    const bool cameraMode = browser->getMode() == BrowserMode::camera;

    // In the editor, Back stays visible whatever the browser's mode.
    if (! isEditorShown())
        backButton.setVisible (browser->getMode() != BrowserMode::allMedia);

    useAddPictures (cameraMode);
    // In camera mode Add starts disabled, and assetClicked enables it once something is selected.
    addButton.setEnabled (! cameraMode);
}

void MainContentComponent::assetDoubleClicked (int assetId)
{
    // In the album list, a double-click opens the album; items that are not albums are ignored.
    if (browser->getMode() == BrowserMode::albums && browser->getCurrentAlbumId() == 0)
    {
        if (dynamic_cast<AlbumAsset*> (browser->getAlbums().findById (assetId)) != nullptr)
        {
            browser->setCurrentAlbum (assetId);
            backButton.setVisible (true);
        }
        return;
    }

    auto& collection = browser->getMode() == BrowserMode::camera ? browser->getCameraAssets() : browser->getAllMedia();
    auto* item = dynamic_cast<FileAsset*> (collection.findById (assetId));
    if (item == nullptr)
        return;

    currentAsset = item;

    if (item->getFile().exists())
    {
        openInEditor (item->getFile());
        return;
    }

    // The file is missing, so the user is offered the chance to locate it.
    const auto question = TRANS ("The file") + " " + FileNames::displayName (item->getFile()) + " "
                          + TRANS ("could not be used because the original file could not be found. Would you like to locate it?");
    if (! AlertWindow::showOkCancelBox (MessageBoxIconType::NoIcon, TRANS ("File not found"), question,
                                        TRANS ("Locate"), TRANS ("Cancel"), nullptr, nullptr))
        return;

    const auto found = ChooserWindow::openFile (TRANS ("Find missing file"), "*.wav;*.m4a;*.mov");
    if (found == File())
        return;

    // The new path is stored on the item, the file is opened, and then the library is saved.
    item->setFile (found);
    openInEditor (item->getFile());
    browser->saveLibrary();
}

void MainContentComponent::openInEditor (const File& file)
{
    // This message remains if neither player writes its own error.
    std::string error = "Could not open file.";
    titleLabel.setText (FileNames::displayStem (file), dontSendNotification);

    IMediaPlayer* opened = nullptr;
    // The video player is tried first; the audio player is tried only when the video player cannot
    // play or open the file.
    if (videoPlayer.canPlay (file) && videoPlayer.open (file, &error))
        opened = &videoPlayer;
    else if (audioPlayer.canPlay (file) && audioPlayer.open (file, &error))
        opened = &audioPlayer;

    if (opened == nullptr)
    {
        NativeMessageBox::showMessageBox (MessageBoxIconType::WarningIcon, TRANS ("Error opening file."),
                                          FileNames::displayText (error));
        return;
    }

    currentPlayer = opened;
    editor.setPlayer (opened);

    // An audio file's view shows the asset's thumbnail.
    if (opened->getMediaType() == MediaType::audio && currentAsset != nullptr)
        if (auto* soundPicture = dynamic_cast<AudioPlayerComponent*> (editor.getPlayerView()))
            soundPicture->setImage (currentAsset->getThumbnailImage());

    toolbar.setPlayer (opened);
    setEditorVisible (true);
}

void MainContentComponent::assetClicked (int)
{
    if (browser->getMode() == BrowserMode::camera)
    {
        std::vector<int> selected;
        browser->getSelectedAssetIds (selected);
        addButton.setEnabled (! selected.empty());
    }
    getCommandManager()->commandStatusChanged();
}

void MainContentComponent::transportStateChanged (int state)
{
    // A repeated state is ignored, so each change to starting or stopping calls play or stop once.
    if (state == lastTransportState)
        return;

    lastTransportState = state;
    toolbar.resetTransportButtons (state);

    if (auto* player = currentPlayer.load())
    {
        if (state == TransportState::starting)
            player->play();
        else if (state == TransportState::stopping)
            player->stop();
    }
}

//==============================================================================
void MainContentComponent::paint (Graphics& g)
{
    g.fillAll (Colour (0xff000000));
}

void MainContentComponent::resized()
{
    const int w = getWidth();

    navBar.setBounds (0, 0, w, headerHeight);
    backButton.setBounds (0, 0, headerHeight, headerHeight);
    // The add button sits just left of settings, overlapping by one pixel: at w 1040 it starts at
    // x 959 and settings at 999. Edit shares settings' place, and the two are visible at different
    // times.
    addButton.setBounds (w - 2 * headerHeight + 1, 0, headerHeight, headerHeight);
    settingsButton.setBounds (w - headerHeight, 0, headerHeight, headerHeight);
    editButton.setBounds (w - headerHeight, 0, headerHeight, headerHeight);
    // The title is w - 200 wide and centred: at w 1040 that is x 100 and width 840.
    titleLabel.setBounds (w / 2 - (w - 200) / 2, 10, w - 200, 20);

    if (browser->isVisible())
        browser->setBounds (0, headerHeight, w, getHeight() - headerHeight);

    toolbar.setBounds (0, getHeight() - toolbarHeight, w, toolbarHeight);
    editor.setBounds (0, headerHeight, w, getHeight() - headerHeight - toolbarHeight);

    // The global pointer is read directly so a resize cannot create a new command manager once it
    // has been deleted.
    if (auto* commands = commandManager)
        commands->commandStatusChanged();
}

void MainContentComponent::moved()
{
    editor.moved();
}

bool MainContentComponent::keyPressed (const KeyPress& key)
{
    // The browser gets keys first, but only while it is shown. Escape leaves kiosk mode and still
    // returns false, so other handlers also see the key.
    if (! isEditorShown() && browser->handleKey (key))
        return true;

    if (key.getKeyCode() == KeyPress::escapeKey
        && ! key.getModifiers().isAnyModifierKeyDown()
        && Desktop::getInstance().getKioskModeComponent() != nullptr)
        Desktop::getInstance().setKioskModeComponent (nullptr);

    return false;
}

//==============================================================================
ApplicationCommandTarget* MainContentComponent::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void MainContentComponent::getAllCommands (Array<CommandID>& commands)
{
    AppCommands::getAll (commands);
}

void MainContentComponent::getCommandInfo (CommandID commandID, ApplicationCommandInfo& result)
{
    auto* application = JUCEApplicationBase::getInstance();
    // A fixed name is used when there is no application instance.
    AppCommands::describe (commandID, result, commandState(),
                           application != nullptr ? application->getApplicationName() : String ("Corvela"));
}

// Unknown ids return false, so the manager moves on to the next target.
bool MainContentComponent::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case CommandIDs::toggleFullscreen:  toggleFullscreen();  return true;
        case CommandIDs::showAbout:         showAboutBox();      return true;
        case CommandIDs::showPreferences:   showPreferences();   return true;
        case CommandIDs::showHelp:          AppCommands::openManual(); return true;
        case CommandIDs::showProperties:    showInfoDialog();    return true;
        case CommandIDs::rename:            renameSelected();    return true;
        case CommandIDs::save:              saveCurrentFile();   return true;
        case CommandIDs::exportSnapshot:    exportSnapshot();    return true;
        case CommandIDs::setPosterFrame:    setPosterFrame();    return true;
        default:
            return false;
    }
}

int MainContentComponent::currentMediaType()
{
    auto* player = currentPlayer.load();
    return player != nullptr ? player->getMediaType() : MediaType::none;
}

void MainContentComponent::toggleFullscreen()
{
    auto& desktop = Desktop::getInstance();
    // Puts the top-level window into kiosk mode, or takes it out.
    desktop.setKioskModeComponent (desktop.getKioskModeComponent() == nullptr ? getTopLevelComponent() : nullptr);
}

void MainContentComponent::showPreferences()
{
    DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS ("Preferences");
    options.dialogBackgroundColour = Colour (0xffd3d3d3);
    auto* page = new SettingsComponent (this);
    page->setSize (600, 333);
    options.content.setOwned (page);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    // Returns at once; the dialog owns the page from here on.
    options.launchAsync();
}

//==============================================================================
void MainContentComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // Both players are prepared because either one may become current.
    audioPlayer.prepareToPlay (samplesPerBlockExpected, sampleRate);
    videoPlayer.prepareToPlay (samplesPerBlockExpected, sampleRate);
    effectHost.prepareToPlay (sampleRate, samplesPerBlockExpected);
}

void MainContentComponent::releaseResources()
{
    audioPlayer.releaseResources();
    videoPlayer.releaseResources();
    effectHost.release();
}

void MainContentComponent::getNextAudioBlock (const AudioSourceChannelInfo& bufferToFill)
{
    // Counted in and out rather than locked, so that takeOverAudio() can wait
    // for a block that started before the output was silenced while the
    // device never waits for the thread taking over.
    const PullEpoch::Scope inBlock (deviceBlocks);

    // Outputs silence when there is no player or when a save has taken the audio.
    if (currentPlayer.load() != nullptr && audioEnabled.load())
        fillAudioBlock (bufferToFill);
    else if (bufferToFill.buffer != nullptr)
        bufferToFill.clearActiveBufferRegion();
}

void MainContentComponent::fillAudioBlock (const AudioSourceChannelInfo& bufferToFill)
{
    auto* player = currentPlayer.load();
    if (player == nullptr)
        return;

    player->getNextAudioBlock (bufferToFill);

    // The effect processes the buffer in place after the player has filled it, and noMidi is
    // cleared after each block.
    if (effectHost.loaded.load())
    {
        effectHost.processBlock (*bufferToFill.buffer, noMidi);
        noMidi.clear();
    }
}

bool MainContentComponent::takeOverAudio (int timeoutMs)
{
    // Rendering is turned off first, then the method waits for any block that started before that
    // to finish.
    audioEnabled.exchange (false);

    if (deviceBlocks.waitForBlockInProgress (timeoutMs))
        return true;

    // The device is stuck inside a block: driving the player beside it would
    // be worse than giving up the render.
    audioEnabled.exchange (true);
    return false;
}

void MainContentComponent::giveBackAudio()
{
    audioEnabled.exchange (true);
}
