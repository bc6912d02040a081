#pragma once

#include "library/AlbumAsset.h"
#include "library/AssetCollection.h"
#include "library/LibraryDatabase.h"
#include "library/ThumbnailUpdater.h"
#include "ui/CVComboBox.h"
#include "ui/browser/AssetBrowserListener.h"
#include "ui/browser/AssetDataSource.h"
#include "ui/browser/BrowserMode.h"
#include "ui/browser/CameraFolderScanner.h"
#include "ui/browser/CameraFolderWatcher.h"
#include "ui/browser/GridComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/*  The library screen: the mode box, the tile-size slider and the tile grid.
    It owns the library's collections (All Media, Albums, the camera's clips)
    and the Recently Added list, decides what the grid shows in each mode,
    reads and writes the library file, scans the camera's folder and watches
    it in Camera mode, and runs the thumbnail passes. The items' pictures are
    read by the grid, for the tiles it shows.

    Message thread only. Its helpers work on their own threads and hand their
    results back to the message thread: the camera-folder scanner, its watcher
    and the thumbnail updater are owned here, stopped and joined before the
    collections they serve change or go.
*/
class AssetBrowserComponent final : public juce::Component,
                                    public juce::ComboBox::Listener,
                                    public juce::Slider::Listener,
                                    public AssetDataSource,
                                    public juce::ChangeBroadcaster
{
public:
    AssetBrowserComponent();
    ~AssetBrowserComponent() override;

    /** Replaces All Media and the albums with the content of the library file
        of the folder in the settings (an open album is closed first). A
        damaged or unreadable file is reported to the user. */
    void loadLibrary();

    /** Writes All Media and the albums to the library file; a failure is
        reported to the user and leaves the file on disk as it was. */
    void saveLibrary();

    /** Saves the library without telling the user; false with errorText
        (translated) when it could not be saved. */
    bool saveLibrary (juce::String& errorText);

    /** Shows the mode's items; the same mode again does nothing. A change
        sends a change message. */
    void setMode (int newMode);
    int getMode() const                 { return mode; }

    /** Rebuilds the Recently Added list or rescans the camera folder, as the
        mode needs, then rebuilds the grid. The camera's clips are listed on a
        worker: the grid shows them, and their thumbnails start, when the scan
        has ended. */
    void refresh();

    /** Opens the album with that id (0 closes the open one). */
    void setCurrentAlbum (int albumId);
    int getCurrentAlbumId() const;

    /** Stores the camera's clip folder; the caller then changes the mode or
        refreshes. */
    void setCameraFolder (const juce::String& folder);
    juce::String getCameraFolder() const    { return cameraFolder; }

    AssetCollection& getAllMedia()          { return allMedia; }
    AssetCollection& getCameraAssets()      { return cameraAssets; }
    AssetCollection& getAlbums()            { return albums; }
    AssetCollection* getCurrentCollection() { return currentCollection; }

    /** The shown item with that id (with an album open: from All Media). */
    Asset* findAsset (int id);

    /** Appends the selected tiles' ids in selection order. */
    void getSelectedAssetIds (std::vector<int>& out) const;

    void addListener (AssetBrowserListener*);
    void removeListener (AssetBrowserListener*);

    /** The grid's keys (the Delete key). */
    bool handleKey (const juce::KeyPress&);

    int getNumAssets() override;
    Asset* getAsset (int index) override;
    Asset* findShownAsset (int id) override;
    void thumbnailUnreadable (int id) override;

    GridComponent& getGrid()                { return *grid; }
    const CameraFolderWatcher& getCameraWatcher() const     { return *cameraWatcher; }
    const CameraFolderScanner& getCameraScanner() const     { return *cameraScanner; }
    CVComboBox& getModeBox()                { return *modeBox; }
    juce::Slider& getSizeSlider()           { return *sizeSlider; }

    /** How texts for the user are shown (title, message): a blocking warning
        box unless replaced (tests). */
    using MessageShower = std::function<void (const juce::String&, const juce::String&)>;
    static void setMessageShower (MessageShower shower);

    /** Items imported more recently than this count as recently added. */
    static constexpr juce::int64 recentPeriodMs = 432000000;   // 5 days

    /** Empties list, then adds the ids of All Media's items from the last one
        backwards while each was imported after nowMs - recentPeriodMs: newest
        first, ending at the first older item. */
    static void collectRecentlyAdded (const AssetCollection& allMedia, juce::int64 nowMs, AlbumAsset& list);

    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void closeAlbumQuietly();
    void showCameraClips (const juce::Array<juce::File>& clips);
    void startCameraThumbnails();
    void stopCameraThumbnails();
    bool cameraFolderExists() const;
    void deleteTemporaryThumbnails();
    static void tellUser (const juce::String& message);

    AssetCollection allMedia;
    AssetCollection* currentCollection = &allMedia;
    AssetCollection cameraAssets;
    AssetCollection albums;
    AlbumAsset recentlyAdded { {} };
    AlbumAsset* currentAlbum = nullptr;
    GridComponent::BrowserListeners listeners;
    int mode = BrowserMode::allMedia;
    juce::String cameraFolder;

    bool gridFollowsCamera = false;

    std::unique_ptr<ThumbnailUpdater> cameraThumbnails;
    // Makes again the library's thumbnails that the grid found broken.
    std::unique_ptr<ThumbnailUpdater> storedThumbnails;
    juce::Array<juce::File> temporaryThumbnailFolders;
    std::unique_ptr<CameraFolderScanner> cameraScanner;
    std::unique_ptr<CameraFolderWatcher> cameraWatcher;

    std::unique_ptr<GridComponent> grid;
    std::unique_ptr<CVComboBox> modeBox;
    std::unique_ptr<juce::Slider> sizeSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssetBrowserComponent)
};
