#include "ui/browser/GridComponent.h"

#include "library/Asset.h"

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

    resized();
    collectionChanged();
}

GridComponent::~GridComponent()
{
    selection.clear();
    viewport.setViewedComponent (nullptr, false);
}

void GridComponent::collectionChanged()
{
    const auto viewPosition = viewport.getViewPosition();

    selection.clear();
    content.removeAllChildren();
    tiles.clear();

    const int count = dataSource != nullptr ? dataSource->getNumAssets() : 0;
    tiles.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        auto* asset = dataSource->getAsset (i);

        if (asset == nullptr)
            continue;

        auto tile = std::make_unique<AssetComponent> (asset->getName(), asset->getThumbnailImage(), asset->getAssetId());
        tile->setListener (this);
        content.addAndMakeVisible (*tile);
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

    const int id = asset->getAssetId();
    const auto found = std::find_if (tiles.begin(), tiles.end(),
                                     [id] (const auto& tile) { return tile->getAssetId() == id; });

    if (found == tiles.end())
        return;

    (*found)->setImage (asset->getThumbnailImage());
    (*found)->repaint();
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
