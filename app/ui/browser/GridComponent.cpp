#include "ui/browser/GridComponent.h"

#include "library/Asset.h"
#include "library/ThumbnailCache.h"

#include <algorithm>
#include <cmath>

using namespace juce;

namespace
{
    constexpr int deleteMenuItem = 1;
}

GridComponent::GridComponent (BrowserListeners* browserListeners, AssetDataSource* source)
    : listeners (browserListeners),
      dataSource (source)
{
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    // The viewport scrolls by moving the content: the tiles near the view change.
    content.addComponentListener (this);

    resized();
    collectionChanged();
}

GridComponent::~GridComponent()
{
    pictureLoader.cancel();
    content.removeComponentListener (this);
    selection.clear();
    viewport.setViewedComponent (nullptr, false);
    ThumbnailCache::shared().setCapacity (ThumbnailCache::defaultCapacity);
}

void GridComponent::collectionChanged()
{
    const auto viewPosition = viewport.getViewPosition();

    selection.clear();
    content.removeAllChildren();
    tiles.clear();
    nearTiles = {};

    const int count = dataSource != nullptr ? dataSource->getNumAssets() : 0;
    tiles.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        auto* asset = dataSource->getAsset (i);

        if (asset == nullptr)
            continue;

        // Built from the item's record alone, and hidden: the tiles near the
        // view are shown, with their pictures, once they are laid out.
        auto tile = std::make_unique<AssetComponent> (asset->getName(), asset->getBuiltInPicture(), asset->getAssetId());
        tile->setListener (this);
        content.addChildComponent (*tile);
        tiles.push_back (std::move (tile));
    }

    layoutTiles();
    viewport.setViewPosition (viewPosition);
    repaint();
}

void GridComponent::assetChanged (Asset* asset)
{
    if (asset == nullptr)
        return;

    // Its tiles elsewhere show the built-in picture until they come near.
    const int id = asset->getAssetId();

    for (int i = nearTiles.getStart(); i < nearTiles.getEnd(); ++i)
    {
        if (tiles[(size_t) i]->getAssetId() == id)
        {
            showTilesNearTheView();
            return;
        }
    }
}

//==============================================================================
juce::Range<int> GridComponent::tilesOnScreen() const
{
    // Read from the content's own position: the viewport may hear of a scroll
    // after the grid does.
    const int top = -content.getY();
    const int bottom = top + viewport.getMaximumVisibleHeight();

    // Tiles are placed in display order, so neither edge ever goes up.
    const auto first = std::partition_point (tiles.begin(), tiles.end(),
                                             [top] (const auto& tile) { return tile->getBottom() <= top; });
    const auto end = std::partition_point (first, tiles.end(),
                                           [bottom] (const auto& tile) { return tile->getY() < bottom; });

    return { (int) (first - tiles.begin()), (int) (end - tiles.begin()) };
}

int GridComponent::pictureWidth() const
{
    // Never more than every picture was read at before: no more memory per
    // picture, and the same look.
    const auto scale = Component::getApproximateScaleFactorForComponent (this);
    return jlimit (1, ThumbnailFiles::minDecodedWidth, roundToInt ((float) tileWidth * scale));
}

void GridComponent::showTilesNearTheView()
{
    const auto onScreen = tilesOnScreen();
    const int around = jmax (onScreen.getLength(), minTilesAround);
    const Range<int> near (jmax (0, onScreen.getStart() - around),
                           jmin ((int) tiles.size(), onScreen.getEnd() + around));

    // Tiles that leave let go of their pictures, so that the cache may too,
    // and hide: moving, adding or removing a tile on show asks the window
    // system whether the window is minimised, which thousands of them made
    // take seconds.
    for (int i = nearTiles.getStart(); i < jmin (nearTiles.getEnd(), (int) tiles.size()); ++i)
    {
        if (! near.contains (i))
        {
            dropPicture (*tiles[(size_t) i]);
            tiles[(size_t) i]->setVisible (false);
        }
    }

    nearTiles = near;

    for (int i = near.getStart(); i < near.getEnd(); ++i)
        tiles[(size_t) i]->setVisible (true);

    const int width = pictureWidth();
    const auto folder = ThumbnailFiles::libraryFolder();
    std::vector<ThumbnailLoader::Request> wanted;

    const auto consider = [&] (int i)
    {
        if (auto request = showPicture (*tiles[(size_t) i], width, folder))
            wanted.push_back (std::move (*request));
    };

    // Those on screen first, then the page below, where scrolling goes most,
    // then the page above.
    for (int i = onScreen.getStart(); i < onScreen.getEnd(); ++i)
        consider (i);
    for (int i = onScreen.getEnd(); i < near.getEnd(); ++i)
        consider (i);
    for (int i = onScreen.getStart(); --i >= near.getStart();)
        consider (i);

    // Room for what is near and a screen more, so that a scroll back finds
    // its pictures; set once the near tiles hold theirs.
    ThumbnailCache::shared().setCapacity (jmax (ThumbnailCache::defaultCapacity, near.getLength() + onScreen.getLength()));
    pictureLoader.want (std::move (wanted));
}

std::optional<ThumbnailLoader::Request> GridComponent::showPicture (AssetComponent& tile, int width, const File& folder)
{
    auto* asset = dataSource != nullptr ? dataSource->findShownAsset (tile.getAssetId()) : nullptr;

    if (asset == nullptr)
        return {};

    int decodedForWidth = 0;
    const auto cached = asset->findCachedThumbnail (decodedForWidth);

    // Until its own picture is read, a tile looks as every tile does while loading.
    tile.setImage (cached.isValid() ? cached : asset->getBuiltInPicture());

    if (cached.isValid() && decodedForWidth >= width)
        return {};

    switch (asset->getThumbnailState())
    {
        case Asset::ThumbnailState::decodes:
            return ThumbnailLoader::Request { asset->getAssetId(), asset->getThumbnailFile(), {}, width };

        case Asset::ThumbnailState::unchecked:
            if (folder == File())
                return {};
            return ThumbnailLoader::Request { asset->getAssetId(), asset->getThumbnailFile(), folder, width };

        case Asset::ThumbnailState::none:
            break;
    }

    return {};
}

void GridComponent::dropPicture (AssetComponent& tile)
{
    if (auto* asset = dataSource != nullptr ? dataSource->findShownAsset (tile.getAssetId()) : nullptr)
        tile.setImage (asset->getBuiltInPicture());
}

void GridComponent::picturesRead (std::vector<ThumbnailLoader::Result> results)
{
    for (auto& result : results)
    {
        auto* asset = dataSource != nullptr ? dataSource->findShownAsset (result.request.id) : nullptr;

        // The view may show other items by now, or the item another file.
        if (asset == nullptr || asset->getThumbnailFile() != result.request.file)
            continue;

        if (result.picture.isValid())
        {
            asset->setThumbnail (result.request.file, std::move (result.picture), result.request.minWidth);

            // Taken at once: the cache lets go of pictures nobody holds when
            // the next ones come in. Any width will do here; what is still
            // to read is asked for below.
            for (int i = nearTiles.getStart(); i < nearTiles.getEnd(); ++i)
                if (tiles[(size_t) i]->getAssetId() == result.request.id)
                    showPicture (*tiles[(size_t) i], 0, {});

            continue;
        }

        asset->setThumbnailUnreadable();

        if (result.remake)
            dataSource->thumbnailUnreadable (result.request.id);
    }

    showTilesNearTheView();
}

void GridComponent::componentMovedOrResized (Component& component, bool wasMoved, bool)
{
    // A layout moves the content before it places the tiles: it looks
    // itself once they are placed.
    if (&component == &content && wasMoved && ! layingOut)
        showTilesNearTheView();
}

void GridComponent::setTileWidth (int width)
{
    tileWidth = width;
    tileHeight = (int) (width / 1.8 + 20.0);
    resized();
}

int GridComponent::contentHeightFor (int width) const
{
    int columns = (int) std::floor ((float) (width - marginX) / (float) (tileWidth + marginX));
    if (columns <= 0)
        columns = 1;

    const int rows = (int) std::ceil ((float) tiles.size() / (float) columns);
    return rows * (tileHeight + marginY);
}

void GridComponent::layoutTiles()
{
    layingOut = true;

    // The vertical scroll bar, once the tiles need it, covers the right of
    // the view: the tiles are laid out in the width it leaves, so that the
    // last column is whole.
    int width = viewport.getWidth();
    if (contentHeightFor (width) > viewport.getHeight())
        width = jmax (0, width - viewport.getScrollBarThickness());

    const int pitchX = tileWidth + marginX;
    const int pitchY = tileHeight + marginY;

    content.setBounds (0, 0, width, contentHeightFor (width));

    int column = 0, rowTop = 0;

    for (auto& tile : tiles)
    {
        if (column * pitchX + tileWidth > width - marginX)
        {
            rowTop += pitchY;
            column = 0;
        }

        tile->setBounds (marginX + column * pitchX, marginY + rowTop, tileWidth, tileHeight);
        ++column;
    }

    layingOut = false;
    showTilesNearTheView();
}

void GridComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    layoutTiles();
}

void GridComponent::paint (Graphics& g)
{
    g.fillAll (Colour (0xff121212));
}

//==============================================================================
void GridComponent::select (AssetComponent& tile)
{
    if (tile.isSelected())
        return;

    tile.toggleSelected();
    selection.push_back (&tile);
}

void GridComponent::deselectAll()
{
    for (auto* tile : selection)
        if (tile->isSelected())
            tile->toggleSelected();

    selection.clear();
}

void GridComponent::removeFromSelection (AssetComponent& tile)
{
    const auto found = std::find (selection.begin(), selection.end(), &tile);

    if (found != selection.end())
        selection.erase (found);
}

void GridComponent::selectRange (AssetComponent& anchor, AssetComponent& clicked)
{
    AssetComponent* end = nullptr;

    for (auto& tile : tiles)
    {
        if (end == nullptr)
        {
            // The first of the two that is met opens the range and is skipped.
            if (tile.get() == &anchor)
                end = &clicked;
            else if (tile.get() == &clicked)
                end = &anchor;

            continue;
        }

        select (*tile);

        if (tile.get() == end)
            break;
    }
}

void GridComponent::tileMouseDown (AssetComponent* tile, const MouseEvent& e)
{
    // Read now: after the menu the tile and the event may be gone.
    const int id = tile->getAssetId();
    const auto mods = e.mods;

    if (mods.isShiftDown() && ! selection.empty())
    {
        auto* anchor = selection.back();

        if (anchor != tile)
        {
            selectRange (*anchor, *tile);
            select (*tile);
        }
    }
    else if (mods.isCtrlDown())
    {
        const bool wasSelected = std::find (selection.begin(), selection.end(), tile) != selection.end();
        tile->toggleSelected();

        if (wasSelected)
            removeFromSelection (*tile);
        else
            selection.push_back (tile);
    }
    else if (mods.isRightButtonDown())
    {
        const bool inSelection = std::find (selection.begin(), selection.end(), tile) != selection.end();

        if (! inSelection)
        {
            deselectAll();
            select (*tile);
        }

        if (runTileMenu (*tile) == deleteMenuItem)
            listeners->call ([] (AssetBrowserListener& l) { l.deleteRequested (0); });
    }
    else
    {
        deselectAll();
        select (*tile);
        listeners->call ([id] (AssetBrowserListener& l) { l.selectionChanged (id); });
    }

    listeners->call ([id] (AssetBrowserListener& l) { l.assetClicked (id); });
}

int GridComponent::runTileMenu (AssetComponent& tile)
{
    PopupMenu menu;
    menu.addItem (deleteMenuItem, TRANS ("Delete"), true);

    return menu.showMenu (PopupMenu::Options().withTargetComponent (&tile).withParentComponent (this));
}

void GridComponent::tileMouseUp (AssetComponent*, const MouseEvent&)
{
    internalDrag = false;
}

void GridComponent::tileDoubleClicked (AssetComponent* tile, const MouseEvent&)
{
    const int id = tile->getAssetId();
    listeners->call ([id] (AssetBrowserListener& l) { l.assetDoubleClicked (id); });
}

void GridComponent::tileDragged (AssetComponent* tile, const MouseEvent&)
{
    internalDrag = true;
    const int id = tile->getAssetId();
    listeners->call ([id] (AssetBrowserListener& l) { l.assetDragStarted (id); });
}

bool GridComponent::isInterestedInFileDrag (const StringArray& files)
{
    if (internalDrag)
        return false;

    bool result = false;
    listeners->call ([&] (AssetBrowserListener& l) { l.isInterestedInFiles (files, &result); });
    return result;
}

void GridComponent::filesDropped (const StringArray& files, int, int)
{
    listeners->call ([&files] (AssetBrowserListener& l) { l.filesDropped (files); });
}

bool GridComponent::handleKey (const KeyPress& key)
{
    if (key.getKeyCode() != KeyPress::deleteKey)
        return false;

    const auto mods = key.getModifiers();

    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (! selection.empty())
        listeners->call ([] (AssetBrowserListener& l) { l.deleteRequested (0); });

    return true;
}

void GridComponent::getSelectedIds (std::vector<int>& out) const
{
    for (auto* tile : selection)
        out.push_back (tile->getAssetId());
}
