#pragma once

#include "library/AssetCollectionListener.h"
#include "library/ThumbnailLoader.h"
#include "ui/browser/AssetBrowserListener.h"
#include "ui/browser/AssetComponent.h"
#include "ui/browser/AssetDataSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/*  The scrolling grid of tiles, one per item of the data source. It keeps the
    selection and turns presses, double-clicks, drags, the Delete key, the
    tile menu and file drops into calls of the browser's listeners; it never
    changes the library itself.

    Only the tiles on screen and a page or so on either side are shown, with
    their items' pictures: the others are hidden, with the built-in picture
    of their kind, which every tile shows until its picture is read. Pictures are read by a loader
    of the grid's own, off the message thread, and kept in the thumbnail
    cache, whose bound the grid sets from what is near the view.

    Message thread only: the collections and albums it follows tell it about
    changes there, and so does the browser; the loader's results arrive there.
*/
class GridComponent : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      public AssetCollectionListener,
                      public AssetComponent::Listener,
                      private juce::ComponentListener
{
public:
    using BrowserListeners = juce::ListenerList<AssetBrowserListener>;

    GridComponent (BrowserListeners* listeners, AssetDataSource* dataSource);
    ~GridComponent() override;

    /** Rebuilds every tile from the data source (the selection is dropped, the
        scroll position kept as far as the new content allows). */
    void collectionChanged() override;

    /** The item's tiles near the view show the item's picture. */
    void assetChanged (Asset*) override;

    void tileMouseDown (AssetComponent*, const juce::MouseEvent&) override;
    void tileMouseUp (AssetComponent*, const juce::MouseEvent&) override;
    void tileDoubleClicked (AssetComponent*, const juce::MouseEvent&) override;
    void tileDragged (AssetComponent*, const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The Delete key without Shift, Ctrl or Alt: asks to delete the selection
        (when there is one) and is handled; any other key is not. */
    bool handleKey (const juce::KeyPress&);

    /** Appends the ids of the selected tiles in the order they were selected. */
    void getSelectedIds (std::vector<int>& out) const;

    /** Height follows the width: width / 1.8 + 20. */
    void setTileWidth (int width);
    int getTileWidth() const        { return tileWidth; }
    int getTileHeight() const       { return tileHeight; }

    /** Places the tiles in rows across the view, in the width the vertical
        scroll bar leaves when the tiles need it. */
    void layoutTiles();

    int getNumTiles() const                         { return (int) tiles.size(); }
    AssetComponent* getTile (int index) const       { return tiles[(size_t) index].get(); }
    juce::Viewport& getViewport()                   { return viewport; }
    juce::Component& getContent()                   { return content; }

    /** The tiles shown, which may show their items' pictures: [first, end). */
    juce::Range<int> getTilesNearTheView() const    { return nearTiles; }

    const ThumbnailLoader& getPictureLoader() const { return pictureLoader; }

    /** Tiles on either side of those on screen that show their pictures,
        when a screen shows fewer. */
    static constexpr int minTilesAround = 24;

    void resized() override;
    void paint (juce::Graphics&) override;

protected:
    /** Shows the tile's menu modally; the chosen item id, 0 when dismissed.
        The tile may be gone when this returns. */
    virtual int runTileMenu (AssetComponent& tile);

private:
    /** The height of the rows the tiles take in that width. */
    int contentHeightFor (int width) const;

    void select (AssetComponent& tile);
    void deselectAll();
    void selectRange (AssetComponent& anchor, AssetComponent& clicked);
    void removeFromSelection (AssetComponent& tile);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void showTilesNearTheView();
    std::optional<ThumbnailLoader::Request> showPicture (AssetComponent& tile, int width, const juce::File& folder);
    void dropPicture (AssetComponent& tile);
    void picturesRead (std::vector<ThumbnailLoader::Result> results);
    int pictureWidth() const;
    juce::Range<int> tilesOnScreen() const;

    BrowserListeners* const listeners;
    AssetDataSource* const dataSource;

    std::vector<std::unique_ptr<AssetComponent>> tiles;
    std::vector<AssetComponent*> selection;

    int tileHeight = 86, tileWidth = 120;
    int marginX = 10, marginY = 10;
    bool internalDrag = false;

    juce::Component content;
    juce::Viewport viewport { "new viewport" };

    juce::Range<int> nearTiles;
    bool layingOut = false;
    // Last, so that it goes first: no result arrives for a grid half gone.
    ThumbnailLoader pictureLoader { [this] (auto results) { picturesRead (std::move (results)); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridComponent)
};
