/*
 * Shows the media library as a tile grid under a mode drop-down and a tile-size slider, switching
 * between all media, recently added, albums and the camera card's clips. The grid is given this
 * component and reads the count and the items through getNumAssets and getAsset, which answer from
 * the recently added list, an open album or the current collection. Camera mode runs a folder
 * scanner whose result rebuilds the clip collection, and a watcher that refreshes on change. A
 * thumbnail updater writes into temporary folders that are deleted on destruction. Zoom and mode
 * are read from the user settings at construction and written back at destruction.
 */
#include "ui/browser/AssetBrowserComponent.h"

#include "core/Settings.h"
#include "library/FileAsset.h"
#include "library/ThumbnailCache.h"
#include "platform/FolderEntries.h"

#include <BinaryData.h>

#include <cmath>

using namespace juce;

namespace
{
    // Used when there is no settings store or the stored zoom is not finite; it lies inside the
    // slider's 100 to 400 range.
    constexpr double defaultTileWidth = 120.0;

    // One drop-down entry: the mode id, its untranslated text, and an embedded picture with its
    // size in bytes.
    struct ModeItem
    {
        int id;
        const char* text;
        const char* picture;
        int pictureSize;
    };

    // The drop-down lists the modes in this order.
    const ModeItem modeItems[] = {
        { BrowserMode::allMedia,      "All Media",      BinaryData::Library_MNU_ICO_Media_Hover_png,    BinaryData::Library_MNU_ICO_Media_Hover_pngSize },
        { BrowserMode::recentlyAdded, "Recently Added", BinaryData::Library_MNU_ICO_Recent_Hover_png,   BinaryData::Library_MNU_ICO_Recent_Hover_pngSize },
        { BrowserMode::albums,        "Albums",         BinaryData::Library_MNU_ICO_Albums_Hover_png,   BinaryData::Library_MNU_ICO_Albums_Hover_pngSize },
        { BrowserMode::camera,        "Camera",         BinaryData::Library_MNU_ICO_Recorder_Hover_png, BinaryData::Library_MNU_ICO_Recorder_Hover_pngSize },
    };

    // The names are passed through TRANS one by one so that the translation
    // check finds each of them.
    String translatedModeName (int id)
    {
        switch (id)
        {
            case BrowserMode::allMedia:      return TRANS ("All Media");
            case BrowserMode::recentlyAdded: return TRANS ("Recently Added");
            case BrowserMode::albums:        return TRANS ("Albums");
            case BrowserMode::camera:        return TRANS ("Camera");
            default:                         return {};
        }
    }

    // Accepts only ids from allMedia up to camera, inclusive; a stored or chosen id outside that
    // range is rejected.
    bool isMode (int value)
    {
        return value >= BrowserMode::allMedia && value <= BrowserMode::camera;
    }

    PropertiesFile* userSettings()
    {
        return appSettings != nullptr ? appSettings->getUserSettings() : nullptr;
    }

    // One shower for the process, shared by every browser; it stays empty until setMessageShower
    // installs one.
    AssetBrowserComponent::MessageShower& messageShower()
    {
        static AssetBrowserComponent::MessageShower shower;
        return shower;
    }
}

void AssetBrowserComponent::setMessageShower (MessageShower shower)
{
    messageShower() = std::move (shower);
}

void AssetBrowserComponent::tellUser (const String& message)
{
    const auto title = TRANS ("Library file");

    // An installed shower takes the place of the blocking native warning box.
    if (messageShower() != nullptr)
        messageShower() (title, message);
    else
        NativeMessageBox::showMessageBox (MessageBoxIconType::WarningIcon, title, message);
}

//==============================================================================
AssetBrowserComponent::AssetBrowserComponent()
    : cameraThumbnails (std::make_unique<ThumbnailUpdater>()),
      storedThumbnails (std::make_unique<ThumbnailUpdater>()),
      cameraScanner (std::make_unique<CameraFolderScanner> ([this] (const Array<File>& clips) { showCameraClips (clips); })),
      cameraWatcher (std::make_unique<CameraFolderWatcher> ([this] { refresh(); }, 1000,
                                                            [scanner = cameraScanner.get()] { return scanner->isScanning(); }))
{
    // storedThumbnails already exists from the initialiser list, and loadLibrary stops it. The
    // grid is made afterwards, which closeAlbumQuietly allows for by checking grid for null.
    loadLibrary();

    // The grid receives the browser's listener list and this component as the source of its items.
    grid = std::make_unique<GridComponent> (&listeners, this);
    addAndMakeVisible (*grid);

    modeBox = std::make_unique<CVComboBox>();
    addAndMakeVisible (*modeBox);
    modeBox->setName ("Browser Mode Dropdown");
    modeBox->setEditableText (false);
    modeBox->setJustificationType (Justification::centredLeft);
    modeBox->addListener (this);

    sizeSlider = std::make_unique<Slider>();
    addAndMakeVisible (*sizeSlider);
    sizeSlider->setRange (100.0, 400.0, 20.0);
    sizeSlider->setColour (Slider::trackColourId, Colour (0xff545454));
    sizeSlider->setColour (Slider::thumbColourId, Colour (0xff808080));
    sizeSlider->setSliderStyle (Slider::LinearHorizontal);
    sizeSlider->setTextBoxStyle (Slider::NoTextBox, true, 80, 20);
    sizeSlider->addListener (this);

    // The slider snaps a stored width to its range and step: 133 becomes 140 and 500 becomes 400.
    auto storedWidth = defaultTileWidth;
    if (auto* settings = userSettings())
        storedWidth = settings->getDoubleValue (SettingsKeys::assetZoom, defaultTileWidth);
    // A NaN or infinite stored value cannot be used as a width.
    if (! std::isfinite (storedWidth))
        storedWidth = defaultTileWidth;
    // Set directly: a stored width equal to the slider's starting value (its
    // minimum) would send no change notice, and the grid would keep its own.
    sizeSlider->setValue (storedWidth, dontSendNotification);
    // The grid takes the width after snapping; every value is a multiple of 20, so the int cast
    // loses nothing.
    grid->setTileWidth ((int) sizeSlider->getValue());

    // All Media feeds the grid in every mode. Albums and Camera are attached only while they are
    // shown.
    allMedia.addListener (grid.get());

    for (const auto& item : modeItems)
        modeBox->addItemWithImage (ImageCache::getFromMemory (item.picture, item.pictureSize),
                                   translatedModeName (item.id), item.id);

    int storedMode = BrowserMode::allMedia;
    if (auto* settings = userSettings())
        storedMode = settings->getIntValue (SettingsKeys::assetLibMode, BrowserMode::allMedia);

    // A stored Camera mode waits for the camera: the main content switches to
    // it when it learns the camera's folder.
    if (! isMode (storedMode) || (storedMode == BrowserMode::camera && ! cameraFolderExists()))
        storedMode = BrowserMode::allMedia;

    // With an async notice, comboBoxChanged applies the mode through setMode later on the message
    // loop, once construction has finished.
    modeBox->setSelectedId (storedMode, sendNotificationAsync);
}

AssetBrowserComponent::~AssetBrowserComponent()
{
    // With mode no longer Camera, showCameraClips drops any scan result that arrives while the
    // members are being torn down.
    mode = BrowserMode::allMedia;
    // The watcher asks the scanner whether it is busy: it goes first.
    cameraWatcher.reset();
    cameraScanner.reset();

    if (auto* settings = userSettings())
    {
        // The settings are written from the widgets, since mode was overwritten above. A Camera
        // selection is therefore stored as Camera.
        settings->setValue (SettingsKeys::assetZoom, sizeSlider->getValue());
        settings->setValue (SettingsKeys::assetLibMode, modeBox->getSelectedId());
    }

    // The grid is detached from every collection it could be listening to before it is destroyed.
    allMedia.removeListener (grid.get());
    albums.removeListener (grid.get());
    cameraAssets.removeListener (grid.get());
    if (currentAlbum != nullptr)
        currentAlbum->removeListener (grid.get());

    grid.reset();
    modeBox.reset();
    sizeSlider.reset();

    // Joined before its folder goes, so no clip in progress writes into it.
    cameraThumbnails.reset();
    // Both updaters are stopped and released before their temporary folders are removed.
    storedThumbnails.reset();
    deleteTemporaryThumbnails();

    // What the tiles showed is of no more use.
    ThumbnailCache::shared().releaseUnused();
}

//==============================================================================
void AssetBrowserComponent::loadLibrary()
{
    // Loading deletes every album, the open one among them.
    closeAlbumQuietly();
    // The stored-thumbnail pass is stopped before the load replaces allMedia and albums.
    storedThumbnails->stop (200);

    // A file that could not be read is never saved over: the library code
    // refuses such saves until a later load succeeds, and says so. The items'
    // pictures are not read here: the grid reads those it shows.
    const auto result = LibraryDatabase::load (Settings::getLibraryPath(), allMedia, albums);

    // A successful load may still carry a message for the user; a failed load always shows its
    // message.
    if (result.shouldTellUser || ! result.ok)
        tellUser (result.message);
}

void AssetBrowserComponent::saveLibrary()
{
    String error;

    // The bool overload hands back the error text; this overload shows it in the library-file box.
    if (! saveLibrary (error))
        tellUser (error);
}

bool AssetBrowserComponent::saveLibrary (String& errorText)
{
    return LibraryDatabase::save (Settings::getLibraryPath(), allMedia, albums, errorText);
}

void AssetBrowserComponent::closeAlbumQuietly()
{
    if (currentAlbum == nullptr)
        return;

    // The grid can be null here during construction, when loadLibrary runs before the grid is
    // made.
    if (grid != nullptr)
        currentAlbum->removeListener (grid.get());

    currentAlbum = nullptr;

    // Opening an album disables the drop-down; closing it enables it again.
    if (modeBox != nullptr)
        modeBox->setEnabled (true);
}

//==============================================================================
void AssetBrowserComponent::setMode (int newMode)
{
    // Repeating the current mode does nothing, so the constructor's late notice for the mode
    // already in force changes nothing.
    if (newMode == mode || ! isMode (newMode))
        return;

    if (mode == BrowserMode::albums)
        albums.removeListener (grid.get());

    // Leaving Camera detaches the grid, stops watching and scanning, and stops thumbnails, so
    // nothing from the old card reaches the next mode.
    if (mode == BrowserMode::camera)
    {
        cameraAssets.removeListener (grid.get());
        gridFollowsCamera = false;
        cameraWatcher->stop();
        cameraScanner->cancel();
        stopCameraThumbnails();
    }

    mode = newMode;
    // Keeps the drop-down in step when the mode is set from code, without re-entering through
    // comboBoxChanged.
    modeBox->setSelectedId (newMode, dontSendNotification);
    // Change listeners hear of the new mode before its collection is attached and refreshed.
    sendChangeMessage();

    switch (newMode)
    {
        case BrowserMode::albums:
            albums.addListener (grid.get());
            currentCollection = &albums;
            break;

        case BrowserMode::camera:
            stopCameraThumbnails();
            cameraAssets.clear();
            currentCollection = &cameraAssets;
            // refresh starts a scan of the folder, or cancels scanning when the folder is absent.
            // The watcher then gets an empty File for a path that is not absolute.
            refresh();
            cameraWatcher->start (File::isAbsolutePath (cameraFolder) ? File (cameraFolder) : File());
            cameraAssets.addListener (grid.get());
            // Tells showCameraClips to attach the grid again after each rebuild.
            gridFollowsCamera = true;
            break;

        default:
            currentCollection = &allMedia;
            break;
    }

    // Camera already refreshed inside its case, before its watcher started.
    if (newMode != BrowserMode::camera)
        refresh();
}

void AssetBrowserComponent::refresh()
{
    // Rebuilt from allMedia at the current time on every refresh.
    if (mode == BrowserMode::recentlyAdded)
        collectRecentlyAdded (allMedia, Time::currentTimeMillis(), recentlyAdded);

    if (mode == BrowserMode::camera)
    {
        // The pass reads the clips it was given; it is stopped before they go.
        stopCameraThumbnails();
        cameraAssets.clear();

        if (cameraFolderExists())
            cameraScanner->scan (File (cameraFolder));
        else
            cameraScanner->cancel();
    }

    // The grid is told once, after the list it reads has been rebuilt.
    grid->collectionChanged();
}

// Walks the collection from its last item backwards and stops at the first item imported at or
// before the cutoff, so items are expected in import-time order; ids are added newest first. For
// example, import times 5, 8 and 9 with a cutoff of 7 give ids for 9, then 8, and 5 ends the walk.
void AssetBrowserComponent::collectRecentlyAdded (const AssetCollection& collection, int64 nowMs, AlbumAsset& list)
{
    list.clear();
    const auto cutoff = nowMs - recentPeriodMs;

    for (int i = collection.size(); --i >= 0;)
    {
        auto* asset = collection.getAsset (i);

        // An item imported exactly at the cutoff is left out.
        if (asset->getImportTime() <= cutoff)
            break;

        list.addId (asset->getAssetId());
    }
}

void AssetBrowserComponent::showCameraClips (const Array<File>& clips)
{
    // Leaving Camera mode cancels the scan, so none should arrive outside it.
    if (mode != BrowserMode::camera)
        return;

    // Any thumbnail pass over the previous clips ends before those clips are cleared.
    stopCameraThumbnails();
    cameraAssets.clear();

    // One rebuild after the scan instead of one per clip.
    cameraAssets.removeListener (grid.get());

    // Each clip becomes a FileAsset added to the camera collection.
    for (const auto& clip : clips)
        cameraAssets.add (new FileAsset (clip));

    // The grid is attached again only while it should follow Camera; setMode clears this flag when
    // Camera is left.
    if (gridFollowsCamera)
        cameraAssets.addListener (grid.get());

    // Thumbnails start on the finished list, and then the grid is told once.
    startCameraThumbnails();
    grid->collectionChanged();
}

bool AssetBrowserComponent::cameraFolderExists() const
{
    // Empty or relative paths count as absent without asking the disk.
    return cameraFolder.isNotEmpty() && File::isAbsolutePath (cameraFolder) && File (cameraFolder).exists();
}

void AssetBrowserComponent::startCameraThumbnails()
{
    const auto folder = ThumbnailUpdater::defaultFolder();
    // The folder is recorded once, so destruction can remove it.
    temporaryThumbnailFolders.addIfNotAlreadyThere (folder);
    cameraThumbnails->start (cameraAssets, folder);
}

void AssetBrowserComponent::stopCameraThumbnails()
{
    // Never killed: the clip in progress, if it outlasts the wait, finishes on
    // its own and its result is dropped.
    if (cameraThumbnails != nullptr)
        cameraThumbnails->stop (200);
}

void AssetBrowserComponent::deleteTemporaryThumbnails()
{
    // The current default folder is added even when no camera pass ever ran, so it is removed too.
    temporaryThumbnailFolders.addIfNotAlreadyThere (ThumbnailUpdater::defaultFolder());

    // Only absolute paths that are existing directories are removed.
    for (const auto& folder : temporaryThumbnailFolders)
        if (File::isAbsolutePath (folder.getFullPathName()) && folder.isDirectory())
            FolderEntries::removeTree (folder.getFullPathName().toStdString());
}

//==============================================================================
void AssetBrowserComponent::setCurrentAlbum (int albumId)
{
    if (currentAlbum != nullptr)
        currentAlbum->removeListener (grid.get());

    AlbumAsset* album = nullptr;

    // An albumId of 0 means no album. An id that does not name an album also leaves none open,
    // with the drop-down enabled.
    if (albumId != 0)
        album = dynamic_cast<AlbumAsset*> (albums.findById (albumId));

    currentAlbum = album;

    if (currentAlbum != nullptr)
    {
        currentAlbum->addListener (grid.get());
        // While an album is open, the mode cannot be changed.
        modeBox->setEnabled (false);
    }
    else
    {
        modeBox->setEnabled (true);
    }

    grid->collectionChanged();
}

int AssetBrowserComponent::getCurrentAlbumId() const
{
    return currentAlbum != nullptr ? currentAlbum->getAssetId() : 0;
}

void AssetBrowserComponent::setCameraFolder (const String& folder)
{
    // Compared before assignment, so handing over the same folder again does not rescan.
    const bool changed = folder != cameraFolder;
    cameraFolder = folder;
    // The watcher follows the folder in every mode; a path that is not absolute becomes an empty
    // File.
    cameraWatcher->setFolder (File::isAbsolutePath (folder) ? File (folder) : File());

    // Another camera handed over while its mode shows: the grid still lists
    // the old card's clips, so list the new one.
    if (changed && mode == BrowserMode::camera)
        refresh();
}

Asset* AssetBrowserComponent::findAsset (int id)
{
    // An album holds only ids, so with one open, items are looked up in allMedia.
    if (currentAlbum != nullptr)
        return allMedia.findById (id);

    return currentCollection != nullptr ? currentCollection->findById (id) : nullptr;
}

void AssetBrowserComponent::getSelectedAssetIds (std::vector<int>& out) const
{
    grid->getSelectedIds (out);
}

void AssetBrowserComponent::addListener (AssetBrowserListener* listener)
{
    // A null listener is ignored.
    if (listener != nullptr)
        listeners.add (listener);
}

void AssetBrowserComponent::removeListener (AssetBrowserListener* listener)
{
    listeners.remove (listener);
}

bool AssetBrowserComponent::handleKey (const KeyPress& key)
{
    return grid->handleKey (key);
}

//==============================================================================
int AssetBrowserComponent::getNumAssets()
{
    // The recently added list takes precedence over an open album, which takes precedence over the
    // current collection; getAsset uses the same order.
    if (mode == BrowserMode::recentlyAdded)
        return recentlyAdded.getNumIds();

    if (currentAlbum != nullptr)
        return currentAlbum->getNumIds();

    return currentCollection->size();
}

Asset* AssetBrowserComponent::getAsset (int index)
{
    // Recently added and album entries are ids, resolved through allMedia.
    if (mode == BrowserMode::recentlyAdded)
        return allMedia.findById (recentlyAdded.getId (index));

    if (currentAlbum != nullptr)
        return allMedia.findById (currentAlbum->getId (index));

    return currentCollection->getAsset (index);
}

Asset* AssetBrowserComponent::findShownAsset (int id)
{
    return findAsset (id);
}

void AssetBrowserComponent::thumbnailUnreadable (int id)
{
    // Only the item whose stored thumbnail could not be read is remade, in the library's thumbnail
    // folder.
    storedThumbnails->remakeStored (allMedia, ThumbnailFiles::libraryFolder(), id);
}

//==============================================================================
void AssetBrowserComponent::comboBoxChanged (ComboBox* box)
{
    if (box == modeBox.get())
        setMode (modeBox->getSelectedId());
}

void AssetBrowserComponent::sliderValueChanged (Slider* slider)
{
    if (slider == sizeSlider.get())
        grid->setTileWidth ((int) sizeSlider->getValue());
}

void AssetBrowserComponent::paint (Graphics& g)
{
    g.fillAll (Colour (0xff1a1a1a));

    const int width = getWidth();
    g.setColour (Colour (0xff808080));
    // Both outlines are placed from the right edge, so they keep their places beside the slider,
    // which spans width-220 to width-48. The second outline ends 9 px before the slider, and the
    // first starts 7 px after it.
    g.drawRect (width - 41, 16, 21, 19, 2);
    g.drawRect (width - 240, 20, 11, 11, 1);
}

void AssetBrowserComponent::resized()
{
    // The grid fills everything below the 50 px band that holds the drop-down and the slider.
    grid->setBounds (0, 50, getWidth(), getHeight() - 50);
    modeBox->setBounds (11, 9, 240, 31);
    sizeSlider->setBounds (getWidth() - 220, 15, 172, 20);
}
