#pragma once

#include "ui/CommandManager.h"
#include "ui/MainContentComponent.h"

/*  The tests' view of the main content's private members: references bound
    once, so a test reads `seam.browser` where the content's own functions
    read `browser`. Lives no longer than the content.
*/
class MainContentTestSeam
{
public:
    explicit MainContentTestSeam (MainContentComponent& c)
        : browser (c.browser), navBar (c.navBar), toolbar (c.toolbar), editor (c.editor),
          backButton (c.backButton), settingsButton (c.settingsButton), editButton (c.editButton), addButton (c.addButton),
          audioPlayer (c.audioPlayer), videoPlayer (c.videoPlayer), effectHost (c.effectHost),
          currentPlayer (c.currentPlayer), currentAsset (c.currentAsset),
          importErrorText (c.importErrorText), importedAssetIds (c.importedAssetIds),
          draggedOutFiles (c.draggedOutFiles), titleLabel (c.titleLabel), audioEnabled (c.audioEnabled)
    {
    }

    std::unique_ptr<AssetBrowserComponent>& browser;
    NavBarComponent& navBar;
    ToolbarComponent& toolbar;
    MediaEditorComponent& editor;
    CVImageButton& backButton;
    CVImageButton& settingsButton;
    CVImageButton& editButton;
    CVImageButton& addButton;
    AudioPlayer& audioPlayer;
    VideoPlayer& videoPlayer;
    EffectHost& effectHost;
    std::atomic<IMediaPlayer*>& currentPlayer;
    Asset*& currentAsset;
    juce::String& importErrorText;
    std::vector<int>& importedAssetIds;
    juce::StringArray& draggedOutFiles;
    juce::Label& titleLabel;
    std::atomic<bool>& audioEnabled;
};

/*  Deletes the command manager after the content, as the main window does:
    buttons bound to commands leave it in their destructors. A member before
    the content.
*/
struct CommandManagerAfterContent
{
    ~CommandManagerAfterContent()   { deleteCommandManager(); }
};
