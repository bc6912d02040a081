// What the user does to library items in the grid, beyond opening them:
// deleting (per browser mode), dragging a file out, dropping files in, and
// the Add button's menu.

#include "ui/MainContentComponent.h"
#include "platform/FileNames.h"

#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "platform/Trash.h"
#include "ui/chooser/ChooserWindow.h"
#include "ui/dialogs/DeleteDialogComponent.h"
#include "ui/dialogs/DialogKeys.h"
#include "ui/dialogs/ModalPanel.h"
#include "ui/dialogs/PermanentDeleteQuestion.h"
#include "ui/dialogs/TrashMover.h"

using namespace juce;

namespace
{
    // The three extensions a drop is accepted for, the same ones the Add Media chooser filters on.
    bool isMediaName (const File& file)
    {
        return FileNames::hasExtension (file, "mov") || FileNames::hasExtension (file, "m4a")
               || FileNames::hasExtension (file, "wav");
    }

    // Linear scan of the album's id list that stops at the first match. forgetAsset calls it
    // repeatedly to find each occurrence in turn.
    bool albumLists (const AlbumAsset& album, int id)
    {
        for (int i = 0; i < album.getNumIds(); ++i)
            if (album.getId (i) == id)
                return true;
        return false;
    }
}

// Albums mode with no album open (current album id 0) means the tiles are the albums themselves,
// not media items.
bool MainContentComponent::isAlbumListShown() const
{
    return browser->getMode() == BrowserMode::albums && browser->getCurrentAlbumId() == 0;
}

// Camera tiles come from the camera collection, all other modes from the library. Null when the id
// is gone or is not a file item, such as an album.
FileAsset* MainContentComponent::findFileToOpenOrDrag (int assetId)
{
    auto& collection = browser->getMode() == BrowserMode::camera ? browser->getCameraAssets() : browser->getAllMedia();
    return dynamic_cast<FileAsset*> (collection.findById (assetId));
}

// An id of 0 means the grid's selection. "several" is set only for a selection of two or more, so
// the dialogs word their question in the plural. For example, 0 with three tiles selected gives
// true, and 7 gives false even if more tiles are selected.
void MainContentComponent::deleteRequested (int assetId)
{
    std::vector<int> ids;
    if (assetId != 0)
        ids.push_back (assetId);
    else
        browser->getSelectedAssetIds (ids);

    if (ids.empty())
        return;

    const bool several = assetId == 0 && ids.size() > 1;

    if (browser->getMode() == BrowserMode::camera)
        deleteCameraFiles (ids, several);
    else if (browser->getMode() == BrowserMode::albums)
        removeFromAlbums (ids);
    else
        askAndRemoveFromLibrary (ids, several);
}

// Camera files are deleted for good, not moved to the trash, and only after the user agrees.
// Nothing here touches the library, so it is not saved; only the grid is refreshed.
void MainContentComponent::deleteCameraFiles (const std::vector<int>& ids, bool several)
{
    if (! PermanentDeleteQuestion::ask (several))
        return;

    // The camera folder may have been rescanned while the question was open:
    // ids that are gone are skipped.
    for (int id : ids)
        if (auto* item = dynamic_cast<FileAsset*> (browser->getCameraAssets().findById (id)))
            item->getFile().deleteFile();

    browser->refresh();
}

// With an album open, the ids leave only that album's list and the items stay in the library. In
// the album list, the ids that are albums are removed and any others are ignored.
void MainContentComponent::removeFromAlbums (const std::vector<int>& ids)
{
    if (const int openAlbum = browser->getCurrentAlbumId(); openAlbum != 0)
    {
        if (auto* album = dynamic_cast<AlbumAsset*> (browser->getAlbums().findById (openAlbum)))
            for (int id : ids)
                album->removeId (id);
    }
    else
    {
        for (int id : ids)
            if (dynamic_cast<AlbumAsset*> (browser->getAlbums().findById (id)) != nullptr)
                browser->getAlbums().remove (id);
    }

    browser->saveLibrary();
}

void MainContentComponent::askAndRemoveFromLibrary (const std::vector<int>& ids, bool several)
{
    // The panel's checkbox is read after the modal loop, so the window that holds the panel is
    // reset only afterwards.
    auto* panel = new DeleteDialogComponent (several);
    DialogWindow::LaunchOptions options;
    ModalPanel::setUp (options, several ? TRANS ("Delete files") : TRANS ("Delete file"), panel, 400, 120);
    std::unique_ptr<DialogWindow> window (options.create());

    // A non-zero result is the confirming button. On cancel nothing is removed, but the library is
    // still saved below.
    if (window->runModalLoop() != 0)
    {
        window->setVisible (false);
        removeFromLibrary (ids, panel->shouldMoveToRecycleBin());
    }

    window.reset();
    browser->saveLibrary();
}

void MainContentComponent::removeFromLibrary (const std::vector<int>& ids, bool moveToRecycleBin)
{
    // Only file items are gathered; an id that is not one is skipped. fileIds and files are filled
    // together, so index i names the same item in both.
    std::vector<int> fileIds;
    std::vector<File> files;
    for (int id : ids)
    {
        if (auto* item = dynamic_cast<FileAsset*> (browser->getAllMedia().findById (id)))
        {
            fileIds.push_back (id);
            files.push_back (item->getFile());
        }
    }

    // Every result defaults to moved, so without the trash option each gathered item is simply
    // forgotten.
    std::vector<Trash::Result> moves (files.size(), Trash::Result::moved);
    if (moveToRecycleBin && ! files.empty())
    {
        // A file on another drive is copied whole: the busy window keeps the
        // program answering meanwhile and lets the user stop.
        TrashMover mover (files);
        mover.runThread();
        moves = mover.getResults();
    }

    // Each result is paired with the id at the same index. For example, with ids {4, 9} where 9 is
    // an album, only 4 is gathered; a failed move shows the box and then still forgets 4.
    for (size_t i = 0; i < fileIds.size(); ++i)
    {
        // A stopped move leaves the file where it was, and the item with it.
        if (moves[i] == Trash::Result::cancelled)
            continue;

        if (moves[i] == Trash::Result::failed)
            NativeMessageBox::showMessageBox (MessageBoxIconType::NoIcon, TRANS ("Error deleting file"),
                                              TRANS ("Unable to delete file, please delete manually."));
        forgetAsset (fileIds[i]);
    }
}

void MainContentComponent::removeAsset (int assetId, bool moveToRecycleBin)
{
    // The single item goes through the same path as a multi-item delete.
    removeFromLibrary ({ assetId }, moveToRecycleBin);
}

void MainContentComponent::forgetAsset (int assetId)
{
    // The message box of a failed move may have let the collection change.
    auto* item = dynamic_cast<FileAsset*> (browser->getAllMedia().findById (assetId));
    if (item == nullptr)
        return;

    // The collection deletes the item: nothing may keep pointing at it.
    if (currentAsset == item)
        currentAsset = nullptr;

    browser->getAllMedia().remove (assetId);

    // Every occurrence goes: an album may list an item twice, and an id left
    // behind would point at nothing, or later at an unrelated new item.
    auto& albums = browser->getAlbums();
    // Entries that are not albums are skipped by the cast.
    for (int i = 0; i < albums.size(); ++i)
        if (auto* album = dynamic_cast<AlbumAsset*> (albums.getAsset (i)))
            while (albumLists (*album, assetId))
                album->removeId (assetId);
}

void MainContentComponent::assetDragStarted (int assetId)
{
    // The album-list tiles have no media file to drag.
    if (isAlbumListShown())
        return;

    auto* item = findFileToOpenOrDrag (assetId);
    if (item == nullptr)
        return;

    // The path is remembered so isInterestedInFiles can turn the same file away if it is dropped
    // back on the grid.
    draggedOutFiles = StringArray (item->getFile().getFullPathName());
    DragAndDropContainer::performExternalDragDropOfFiles (draggedOutFiles, false, nullptr, nullptr);
}

void MainContentComponent::isInterestedInFiles (const StringArray& names, bool* result)
{
    if (result == nullptr)
        return;

    *result = false;
    // The first deciding name settles the result. A name being dragged out refuses the whole drop
    // even when a later name is media. For example, {own.mov, other.wav} gives false.
    for (const auto& name : names)
    {
        // A file on its way out of our own grid is not taken back in.
        if (draggedOutFiles.contains (name, true))
            return;

        if (isMediaName (File (name)))
        {
            *result = true;
            return;
        }
    }
}

void MainContentComponent::filesDropped (const StringArray& names)
{
    importFiles (names);
}

void MainContentComponent::showAddMenu()
{
    const int mode = browser->getMode();
    const bool cameraMode = mode == BrowserMode::camera;
    const bool albumsMode = mode == BrowserMode::albums;

    PopupMenu menu;
    // Adding media is disabled in Albums mode, where the grid shows no media to add to.
    menu.addItem (addMediaItem, cameraMode ? TRANS ("Import Media...") : TRANS ("Add Media..."), ! albumsMode);

    std::vector<int> selected;
    browser->getSelectedAssetIds (selected);
    // The album submenu needs selected items to put into an album. In Albums mode it offers only
    // New Album.
    if (! selected.empty())
    {
        PopupMenu albumMenu;
        albumMenu.addItem (newAlbumItem, TRANS ("New Album..."));
        if (! albumsMode)
        {
            albumMenu.addSeparator();
            auto& albums = browser->getAlbums();
            for (int i = 0; i < albums.size(); ++i)
                albumMenu.addItem (firstAlbumItem + i, albums.getAsset (i)->getName());
        }
        menu.addSubMenu (cameraMode ? TRANS ("Import to Album") : TRANS ("Add to Album"), albumMenu);
    }

    // showMenu blocks until a choice is made and returns 0 when the menu is dismissed, which
    // addMenuChosen ignores.
    addMenuChosen (menu.showMenu (PopupMenu::Options().withTargetComponent (&addButton).withParentComponent (this)));
}

void MainContentComponent::addMenuChosen (int itemId)
{
    const bool cameraMode = browser->getMode() == BrowserMode::camera;

    if (itemId == addMediaItem)
    {
        if (cameraMode)
        {
            importSelectedCameraFiles();
            return;
        }

        const auto chosen = ChooserWindow::openFiles (TRANS ("Select a file"), "*.wav;*.m4a;*.mov");
        if (! chosen.isEmpty())
        {
            StringArray paths;
            for (const auto& file : chosen)
                paths.add (file.getFullPathName());
            importFiles (paths);
        }
        return;
    }

    AlbumAsset* target = nullptr;
    if (itemId == newAlbumItem)
        target = askForNewAlbum();
    else if (itemId >= firstAlbumItem)
        target = dynamic_cast<AlbumAsset*> (browser->getAlbums().getAsset (itemId - firstAlbumItem));

    if (target == nullptr)
        return;

    std::vector<int> ids;
    // Camera files must become library items first. The album then receives their new library ids,
    // not the camera tiles' ids.
    if (cameraMode)
    {
        importSelectedCameraFiles();
        ids = importedAssetIds;
    }
    else
    {
        browser->getSelectedAssetIds (ids);
    }

    for (int id : ids)
        target->addId (id);
    // This save also stores an album just made by askForNewAlbum, since addAlbum does not save.
    browser->saveLibrary();
}

AlbumAsset* MainContentComponent::askForNewAlbum()
{
    AlertWindow question (TRANS ("New Album Name"), {}, MessageBoxIconType::NoIcon);
    question.addTextEditor ("AlbumName", TRANS ("Album Name"), {});
    question.addButton (TRANS ("OK"), 1, DialogKeys::okKey());
    question.addButton (TRANS ("Cancel"), 0, DialogKeys::cancelKey());

    // Only OK (result 1) makes an album. Any typed name is taken as it stands, including an empty
    // one.
    if (question.runModalLoop() != 1)
        return nullptr;

    return addAlbum (question.getTextEditorContents ("AlbumName"));
}

AlbumAsset* MainContentComponent::addAlbum (const String& name)
{
    auto* album = new AlbumAsset (name);
    // The Albums collection keeps the album, appended at the end.
    browser->getAlbums().add (album);
    return album;
}
