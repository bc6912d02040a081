#pragma once

#include "engine/AudioPlayer.h"
#include "engine/BackgroundPicture.h"
#include "engine/EffectHost.h"
#include "engine/PullEpoch.h"
#include "engine/VideoPlayer.h"
#include "engine/save/SaveJob.h"
#include "ui/AppCommands.h"
#include "ui/CVImageButton.h"
#include "ui/NavBarComponent.h"
#include "ui/SettingsListener.h"
#include "ui/browser/AssetBrowserComponent.h"
#include "ui/browser/AssetBrowserListener.h"
#include "ui/editor/MediaEditorComponent.h"
#include "ui/editor/ToolbarComponent.h"
#include "ui/editor/Transport.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Asset;
class Importer;
class AlbumAsset;
class FileAsset;

/*  The main window's content and the hub of the program: the library screen
    and the editor screen, the header strip with Back, Settings, Add and Edit,
    both players, the effect chain and the title of the open file. It is the
    audio source the device plays, the target of the application's commands
    and the window's size constrainer.

    Threads: the message thread for everything except the audio operations.
    The device thread runs getNextAudioBlock. A worker that renders a save or
    an import drives currentPlayer and effectHost itself between
    takeOverAudio() and giveBackAudio().
*/
class MainContentComponent final : public juce::AudioAppComponent,
                                   public juce::ApplicationCommandTarget,
                                   public juce::Button::Listener,
                                   public Transport::Listener,
                                   public AssetBrowserListener,
                                   public juce::ChangeListener,
                                   public SettingsListener,
                                   public juce::ComponentBoundsConstrainer
{
public:
    /** Whether construction opens the default audio device (the program) or
        leaves the content without one (tests that drive it directly). */
    enum class AudioDevice { openDefault, none };

    explicit MainContentComponent (AudioDevice device = AudioDevice::openDefault);
    ~MainContentComponent() override;

    //==============================================================================
    // Screens and header buttons (message thread)
    void setEditorVisible (bool show);
    bool isEditorShown() const;
    void goBack();
    void buttonClicked (juce::Button*) override;

    /** The camera folder (cameraConnectionPath) changed. Any thread: it takes
        the message-manager lock. */
    void cameraPathChanged();

    /** Warns, once, when construction found no audio device, and waits for
        the user. Message thread, once the program answers a later start:
        the warning's own message loop serves it meanwhile. */
    void showStartUpWarnings();

    void settingsChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // What the user does in the tile grid (message thread)
    void assetDoubleClicked (int assetId) override;
    void assetClicked (int assetId) override;

    /** Opens a media file in the editor screen with the player that takes
        it; tells the user when neither does. */
    void openInEditor (const juce::File& file);

    /** The Delete key or the grid's menu: the item, or with 0 the selection.
        Camera files are deleted from the camera after a question, album
        members and albums leave their list, library items leave the library
        (and, when the user asks, their files go to the trash). */
    void deleteRequested (int assetId) override;

    /** Removes a file item from the library and from every album; with
        moveToRecycleBin its media file goes to the trash first. */
    void removeAsset (int assetId, bool moveToRecycleBin);

    /** The library items' removal after the delete question was answered.
        With moveToRecycleBin the media files go to the trash first, under a
        busy window with Cancel (a file on another drive is copied whole); a
        move that fails is reported and its item removed all the same, one
        that is cancelled keeps its file and its item. */
    void removeFromLibrary (const std::vector<int>& ids, bool moveToRecycleBin);

    /** Starts dragging the item's media file out of the program. */
    void assetDragStarted (int assetId) override;

    /** Accepts a drop holding a ".mov", ".m4a" or ".wav" name, unless the
        drop is the file being dragged out of the grid. */
    void isInterestedInFiles (const juce::StringArray& names, bool* result) override;

    /** Imports what was dropped on the grid. */
    void filesDropped (const juce::StringArray& names) override;

    /** The Add button's menu: add or import media, a new album, or one of the
        albums for the selected items. */
    void showAddMenu();

    /** What a choice of the Add menu does (its item ids below; 0 nothing). */
    void addMenuChosen (int itemId);
    enum AddMenuItem { addMediaItem = 1, newAlbumItem = 2, firstAlbumItem = 3 };

    /** A new album of that name at the end of the Albums collection. */
    AlbumAsset* addAlbum (const juce::String& name);

    /** The transport bar's state (TransportState): starting plays the current
        player, stopping stops it; a repeated state does nothing. */
    void transportStateChanged (int state) override;

    //==============================================================================
    // Component and window hooks
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    bool keyPressed (const juce::KeyPress&) override;

    //==============================================================================
    // Commands
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void showPreferences();
    void toggleFullscreen();
    void showInfoDialog();
    void showAboutBox();

    /** The editor's picture, at the clip's own size, becomes the open item's
        thumbnail. */
    void setPosterFrame();
    /** Asks for a file and writes the editor's picture to it as a JPEG. */
    void exportSnapshot();

    //==============================================================================
    // Import (message thread; importFile also on the import worker)

    /** Imports the files under the busy window after the import warning, then
        reports the failures in one box and saves the library. */
    void importFiles (const juce::StringArray& paths);

    /** Imports one file without a window (a saved file added to the library);
        true when an item was made. */
    bool importFile (const juce::File& file);

    /** Imports the media files of the tiles selected in camera mode. */
    void importSelectedCameraFiles();

    //==============================================================================
    // Audio
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;

    /** Device thread: the current player through the effect chain, or silence
        while there is none or a render has taken the output over. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    /** The current player's block through the effect chain. */
    void fillAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill);

    /** Silences the device output and returns true once no device callback
        is still inside the current player or the effect chain, so the caller
        may drive them itself; only the caller waits, never the device. False
        (and the output on again) when a device block does not end within
        seconds. Any thread but the device's; at once while no device runs. */
    bool takeOverAudio (int timeoutMs = stuckDeviceBlockMs);

    /** A device block lasts milliseconds; one that has not ended after this
        long never will, and a render must not run beside it. */
    static constexpr int stuckDeviceBlockMs = 5000;

    /** Lets the device play the current player again. */
    void giveBackAudio();

private:
    std::unique_ptr<AssetBrowserComponent> browser;
    NavBarComponent navBar;
    ToolbarComponent toolbar;
    MediaEditorComponent editor;
    CVImageButton backButton, settingsButton, editButton, addButton;

    AudioPlayer audioPlayer;
    VideoPlayer videoPlayer;
    EffectHost effectHost;

    /** The player opened in the editor; null until the first file is opened. */
    std::atomic<IMediaPlayer*> currentPlayer { nullptr };
    /** The library item opened in the editor; not owned. */
    Asset* currentAsset = nullptr;
    /** Read the picture shown for Set Posterframe and for Export Snapshot; a
        command given again replaces its own earlier read, not the other's. */
    BackgroundPicture posterFramePicture, snapshotPicture;
    juce::String importErrorText;
    std::vector<int> importedAssetIds;
    juce::StringArray draggedOutFiles;
    juce::Label titleLabel;
    int lastTransportState = TransportState::stopped;
    std::atomic<bool> audioEnabled { true };
    bool noAudioDeviceToTell = false;

    CommandState commandState();
    void renameSelected();
    void saveCurrentFile();
    SaveRig makeSaveRig();
    std::unique_ptr<Importer> makeImporter();
    bool renderImportSound (const SaveJob::BlockConsumer& consume, std::function<bool()> cancelled);
    bool isAlbumListShown() const;
    FileAsset* findFileToOpenOrDrag (int assetId);
    void deleteCameraFiles (const std::vector<int>& ids, bool several);
    void removeFromAlbums (const std::vector<int>& ids);
    void askAndRemoveFromLibrary (const std::vector<int>& ids, bool several);
    void forgetAsset (int assetId);
    AlbumAsset* askForNewAlbum();

    static void setHeaderPictures (CVImageButton& button, const juce::String& pictureName);
    int currentMediaType();
    void useAddPictures (bool cameraMode);

    PullEpoch deviceBlocks;   // the device callback's blocks, for takeOverAudio()
    juce::MidiBuffer noMidi;

    friend class MainContentTestSeam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
