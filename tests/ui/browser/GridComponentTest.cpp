/*
 * Tests GridComponent and its AssetComponent tiles: the tile layout against view and scroll bar
 * widths, selection by plain, shift, ctrl and right presses, the tile menu and the delete key,
 * drag starts and file drops, rebuilds on collection changes, and the tiles' own painting.
 * GridFixture fills an AssetCollection with items whose ids are 100 plus their index and shows
 * them through a CollectionSource. The grid listens to the collection, so removals and updates
 * reach it. Two RecordingBrowserListeners, "a" then "b", share one log. The expected logs always
 * put "b" before "a", so the last listener added is called first. TestGrid replaces the popup menu
 * with a fixed answer and an optional callback that runs while the menu is up.
 */
#include "ui/browser/GridComponent.h"
#include "BrowserTestSupport.h"

#include "library/AssetCollection.h"
#include "ui/CVLookAndFeel.h"
#include "ui/UiFonts.h"

using namespace juce;
using namespace browser_testing;

namespace
{
    // The items of a collection in order, or those of an explicit list.
    struct CollectionSource : AssetDataSource
    {
        explicit CollectionSource (AssetCollection& c) : collection (c) {}
        // The grid sees the collection's current order and size on each call, so changes to the
        // collection show without copying.
        int getNumAssets() override           { return collection.size(); }
        Asset* getAsset (int index) override  { return collection.getAsset (index); }
        AssetCollection& collection;
    };

    // A grid whose tile menu answers without a window.
    struct TestGrid : GridComponent
    {
        using GridComponent::GridComponent;

        // menuAnswer stands in for the user's choice: 1 leads to a delete request, and 0 is a
        // dismissed menu. duringMenu may rebuild the grid and free the tile, which is why the tile
        // is not touched after that callback.
        int runTileMenu (AssetComponent& tile) override
        {
            menuShownFor.push_back (tile.getAssetId());
            if (duringMenu)
                duringMenu();
            return menuAnswer;
        }

        int menuAnswer = 0;
        std::function<void()> duringMenu;
        std::vector<int> menuShownFor;
    };

    struct GridFixture
    {
        // count items with ids 100 to 99 + count and paths /media/clip0.mov and so on. The grid is
        // registered with the collection so that removals and updates rebuild it. The listeners
        // are added after the grid is made, which relies on the grid keeping the list's address.
        explicit GridFixture (int count)
        {
            for (int i = 0; i < count; ++i)
                items.add (makeItem (100 + i, "/media/clip" + String (i) + ".mov"));
            grid = std::make_unique<TestGrid> (&listeners, &source);
            items.addListener (grid.get());
            listeners.add (&first);
            listeners.add (&second);
            grid->setBounds (0, 0, 400, 300);
        }
        // Members are destroyed after this body runs, the grid first, so the grid is unregistered
        // before the collection could still call it.
        ~GridFixture()  { items.removeListener (grid.get()); }

        // getTile's pointer is dereferenced as it is, so the index must be below getNumTiles.
        AssetComponent& tile (int index)    { return *grid->getTile (index); }

        void press (int index, ModifierKeys mods)
        {
            auto& t = tile (index);
            // The handler is called directly, with the event at the tile's origin; no real mouse
            // or window is involved.
            t.mouseDown (mouseEventOn (t, mods));
        }

        // The ids come in selection order, which for ctrl and shift clicks differs from display
        // order.
        std::vector<int> selectedIds() const
        {
            std::vector<int> ids;
            grid->getSelectedIds (ids);
            return ids;
        }

        // Tiles are walked in display order. Since ids rise with the index, this gives sorted ids,
        // which the selection test compares with its sorted expectation.
        std::vector<int> tilesMarkedSelected()
        {
            std::vector<int> ids;
            for (int i = 0; i < grid->getNumTiles(); ++i)
                if (grid->getTile (i)->isSelected())
                    ids.push_back (grid->getTile (i)->getAssetId());
            return ids;
        }

        AssetCollection items;
        CollectionSource source { items };
        GridComponent::BrowserListeners listeners;
        std::vector<std::string> log;
        RecordingBrowserListener first { log, "a" }, second { log, "b" };
        std::unique_ptr<TestGrid> grid;
    };

    // Each press carries the left button flag, except right, which has only the right button. The
    // drag handler tells a drag from none by whether a button is held.
    const ModifierKeys plain (ModifierKeys::leftButtonModifier);
    const ModifierKeys shift (ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier);
    const ModifierKeys ctrl (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier);
    const ModifierKeys right (ModifierKeys::rightButtonModifier);
}

// Tiles sit 10 px from the left and top and step by width plus 10. A tile is (int)(width / 1.8 +
// 20) high, and rows step by that height plus 10. The content is one row step taller for each row:
// 7 tiles of 120 in 400 px make rows of 3, 3 rows, and 3 * 96 = 288.
TEST (GridLayout, TilesFlowInRowsAndTheContentFollowsTheColumnRule)
{
    struct Case
    {
        int viewWidth, tileWidth, count;
        std::vector<Point<int>> positions;
        int contentHeight;
    };

    const Case cases[] = {
        // Three per row at 10, 140, 270; rows 96 apart.
        { 400, 120, 7, { { 10, 10 }, { 140, 10 }, { 270, 10 }, { 10, 106 }, { 140, 106 }, { 270, 106 }, { 10, 202 } }, 3 * 96 },
        // The third tile ends exactly at 390; the content is sized for two columns.
        { 390, 120, 4, { { 10, 10 }, { 140, 10 }, { 270, 10 }, { 10, 106 } }, 2 * 96 },
        // Narrower than one tile: every tile starts a row of its own, the first row stays empty.
        { 100, 120, 2, { { 10, 106 }, { 10, 202 } }, 2 * 96 },
        // Wider tiles: 400 / 1.8 + 20 = 242 high.
        { 900, 400, 3, { { 10, 10 }, { 420, 10 }, { 10, 262 } }, 2 * 252 },
        { 400, 120, 0, {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("width " + std::to_string (c.viewWidth) + ", tile " + std::to_string (c.tileWidth)
                      + ", count " + std::to_string (c.count));
        GridFixture f (c.count);
        f.grid->setTileWidth (c.tileWidth);
        // 2,000 px is taller than the content of any of these cases.
        f.grid->setBounds (0, 0, c.viewWidth, 2000);

        ASSERT_EQ (f.grid->getNumTiles(), c.count);
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_EQ (f.tile (i).getPosition(), c.positions[(size_t) i]) << "tile " << i;
            EXPECT_EQ (f.tile (i).getWidth(), c.tileWidth);
            // 120 / 1.8 + 20 = 86.67, which truncates to 86.
            EXPECT_EQ (f.tile (i).getHeight(), (int) (c.tileWidth / 1.8 + 20.0));
        }
        EXPECT_EQ (f.grid->getContent().getHeight(), c.contentHeight);
        EXPECT_EQ (f.grid->getContent().getWidth(), c.viewWidth);
    }
}

// The vertical scroll bar covers the right of the view once the tiles need
// it: every tile lies in the part it leaves, the rows as full as that allows.
TEST (GridLayout, EveryColumnIsWholeBesideTheScrollBar)
{
    struct Case
    {
        int viewWidth, viewHeight, tileWidth, count;
        bool scrollBar;
        int columns;
    };

    const Case cases[] = {
        { 1140, 424, 180, 20, true, 5 },    // six columns without the bar, the sixth under it
        { 1140, 424, 180, 6, false, 6 },    // one row: no bar, the sixth column ends at the edge
        { 400, 200, 120, 30, true, 2 },     // the third column would end under the bar
        { 400, 2000, 120, 30, false, 3 },
        { 800, 300, 120, 30, true, 6 },     // the bar takes no column here
        { 900, 300, 400, 5, true, 2 },
        { 270, 150, 120, 6, true, 1 },      // the bar takes the second column
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("view " + std::to_string (c.viewWidth) + " x " + std::to_string (c.viewHeight) + ", tile "
                      + std::to_string (c.tileWidth) + ", count " + std::to_string (c.count));
        GridFixture f (c.count);
        // This must be reset before the case ends, as done below, so the grid is not left pointing
        // at the program's look and feel.
        f.grid->setLookAndFeel (&getProgramLookAndFeel());   // the program's scroll bar width
        f.grid->setTileWidth (c.tileWidth);
        f.grid->setBounds (0, 0, c.viewWidth, c.viewHeight);
        auto& viewport = f.grid->getViewport();

        EXPECT_EQ (viewport.getVerticalScrollBar().isVisible(), c.scrollBar);
        EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());

        // The number of columns is the number of tiles on the first tile's row. For 1140 px with
        // 180 px tiles stepping 190, six columns end at 10 + 5 * 190 + 180 = 1140, exactly the
        // edge, so a visible bar leaves room for five.
        int columns = 0;
        for (int i = 0; i < c.count; ++i)
        {
            if (f.tile (i).getY() == f.tile (0).getY())
                ++columns;
            // getViewWidth excludes a visible vertical scroll bar, so no tile may reach under it.
            EXPECT_LE (f.tile (i).getRight(), viewport.getViewWidth()) << "tile " << i << " is cut";
        }
        EXPECT_EQ (columns, c.columns);
        f.grid->setLookAndFeel (nullptr);
    }
}

TEST (GridSelection, ClickSequencesGiveSelectionOrderAndListenerCalls)
{
    struct Press
    {
        int tile;
        ModifierKeys mods;
    };

    struct Case
    {
        const char* what;
        std::vector<Press> presses;
        std::vector<int> selection;              // ids in selection order
        std::vector<std::string> lastPressLog;   // the calls of the last press
    };

    const Case cases[] = {
        { "plain press selects one and announces it",
          { { 2, plain } }, { 102 }, { "b:selected(102)", "a:selected(102)", "b:clicked(102)", "a:clicked(102)" } },
        { "a second plain press replaces the selection",
          { { 2, plain }, { 4, plain } }, { 104 }, { "b:selected(104)", "a:selected(104)", "b:clicked(104)", "a:clicked(104)" } },
        { "shift with nothing selected acts as a plain press",
          { { 3, shift } }, { 103 }, { "b:selected(103)", "a:selected(103)", "b:clicked(103)", "a:clicked(103)" } },
        { "shift forward selects the range after the anchor",
          { { 1, plain }, { 4, shift } }, { 101, 102, 103, 104 }, { "b:clicked(104)", "a:clicked(104)" } },
        { "shift after a ctrl-click ranges from the last selected tile",
          { { 5, plain }, { 0, ctrl }, { 2, shift } }, { 105, 100, 101, 102 }, { "b:clicked(102)", "a:clicked(102)" } },
        { "shift before the anchor walks in display order, the clicked tile last",
          { { 1, plain }, { 5, ctrl }, { 3, shift } }, { 101, 105, 104, 103 }, { "b:clicked(103)", "a:clicked(103)" } },
        { "shift on the last selected tile adds nothing",
          { { 1, plain }, { 3, ctrl }, { 3, shift } }, { 101, 103 }, { "b:clicked(103)", "a:clicked(103)" } },
        { "ctrl on an unselected tile appends it",
          { { 1, plain }, { 3, ctrl } }, { 101, 103 }, { "b:clicked(103)", "a:clicked(103)" } },
        { "ctrl on a selected tile takes it out of the order",
          { { 1, plain }, { 3, ctrl }, { 5, ctrl }, { 3, ctrl } }, { 101, 105 }, { "b:clicked(103)", "a:clicked(103)" } },
        { "right press on a selected tile keeps the selection",
          { { 1, plain }, { 3, ctrl }, { 1, right } }, { 101, 103 }, { "b:clicked(101)", "a:clicked(101)" } },
        { "right press elsewhere selects that tile alone",
          { { 1, plain }, { 3, ctrl }, { 5, right } }, { 105 }, { "b:clicked(105)", "a:clicked(105)" } },
        { "right press with nothing selected selects the tile",
          { { 4, right } }, { 104 }, { "b:clicked(104)", "a:clicked(104)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GridFixture f (6);

        for (const auto& p : c.presses)
        {
            // The log is cleared before each press, so only the calls of the last press remain for
            // the check.
            f.log.clear();
            f.press (p.tile, p.mods);
        }

        EXPECT_EQ (f.selectedIds(), c.selection);
        auto marked = c.selection;
        std::sort (marked.begin(), marked.end());
        EXPECT_EQ (f.tilesMarkedSelected(), marked);
        // In these cases only a plain press, or shift with nothing selected, reports a selection
        // change, and it does so before the click. Ctrl, shift ranges and right presses report
        // only the click.
        EXPECT_EQ (f.log, c.lastPressLog);
    }
}

TEST (GridSelection, MenuDeleteAsksForTheSelectionThenAnnouncesTheClickEvenWhenTheTileIsGone)
{
    GridFixture f (4);
    // A right press on tile 2 while 100 is selected selects 102 alone, as in the selection cases.
    // The menu answer 1 then asks both listeners to delete, with 0 in place of an id. Only "a"
    // removes the item, after "b" has been asked.
    f.grid->menuAnswer = 1;
    // The main content deletes the item while the menu is up: the grid
    // rebuilds and the pressed tile is freed.
    f.first.onDelete = [&] { f.items.remove (102); };

    f.press (0, plain);
    f.log.clear();
    f.press (2, right);

    EXPECT_EQ (f.grid->menuShownFor, (std::vector<int> { 102 }));
    // The click still names 102, even though its tile was freed during the delete, so the id must
    // be taken before the menu runs.
    EXPECT_EQ (f.log, (std::vector<std::string> { "b:delete(0)", "a:delete(0)", "b:clicked(102)", "a:clicked(102)" }));
    EXPECT_EQ (f.grid->getNumTiles(), 3);
    EXPECT_TRUE (f.selectedIds().empty());

    // A dismissed menu asks for nothing.
    f.log.clear();
    f.grid->menuAnswer = 0;
    f.press (1, right);
    EXPECT_EQ (f.log, (std::vector<std::string> { "b:clicked(101)", "a:clicked(101)" }));
}

TEST (GridSelection, MenuShownWhileTheGridIsRebuiltTouchesNoFreedTile)
{
    GridFixture f (3);
    f.grid->menuAnswer = 1;
    // A full rebuild during the menu replaces tile 1 with a new one. The delete request and the
    // click with 101 must still follow as usual.
    f.grid->duringMenu = [&] { f.grid->collectionChanged(); };   // every tile freed and made again

    f.press (1, right);
    EXPECT_EQ (f.log, (std::vector<std::string> { "b:delete(0)", "a:delete(0)", "b:clicked(101)", "a:clicked(101)" }));
    EXPECT_EQ (f.grid->getNumTiles(), 3);
}

TEST (GridKeys, DeleteKeyRules)
{
    struct Case
    {
        const char* what;
        KeyPress key;
        bool withSelection;
        bool handled;
        bool asks;
    };

    // Only an unmodified Delete is handled. With nothing selected, it is still handled but asks
    // nobody. Any modifier, or Backspace, leaves the key unhandled.
    const Case cases[] = {
        { "delete with a selection", KeyPress (KeyPress::deleteKey), true, true, true },
        { "delete with nothing selected", KeyPress (KeyPress::deleteKey), false, true, false },
        { "shift+delete", KeyPress (KeyPress::deleteKey, ModifierKeys::shiftModifier, 0), true, false, false },
        { "ctrl+delete", KeyPress (KeyPress::deleteKey, ModifierKeys::ctrlModifier, 0), true, false, false },
        { "alt+delete", KeyPress (KeyPress::deleteKey, ModifierKeys::altModifier, 0), true, false, false },
        { "backspace", KeyPress (KeyPress::backspaceKey), true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GridFixture f (3);
        if (c.withSelection)
            f.press (1, plain);
        f.log.clear();

        EXPECT_EQ (f.grid->handleKey (c.key), c.handled);
        const std::vector<std::string> asked { "b:delete(0)", "a:delete(0)" };
        EXPECT_EQ (f.log, c.asks ? asked : std::vector<std::string>());
    }
}

TEST (GridDrag, DragStartsPastTenPixelsAndRefusesItsOwnDropUntilMouseUp)
{
    struct Case
    {
        Point<float> to;
        bool starts;
    };

    // The press is at (20, 20), and a drag starts only when the distance is over 10 px: (27, 27)
    // lies at sqrt(98) ≈ 9.9 and does not start one, while (28, 28) lies at sqrt(128) ≈ 11.3 and
    // does.
    const Case cases[] = {
        { { 30.0f, 20.0f }, false },    // exactly 10 pixels
        { { 31.0f, 20.0f }, true },     // 11 pixels
        { { 27.0f, 27.0f }, false },    // 9.9 pixels
        { { 28.0f, 28.0f }, true },     // 11.3 pixels
    };

    for (const auto& c : cases)
    {
        GridFixture f (2);
        auto& tile = f.tile (0);
        tile.mouseDrag (mouseEventOn (tile, plain, c.to, { 20.0f, 20.0f }));
        const std::vector<std::string> started { "b:drag(100)", "a:drag(100)" };
        EXPECT_EQ (f.log, c.starts ? started : std::vector<std::string>()) << c.to.toString();
    }

    GridFixture f (2);
    auto& tile = f.tile (1);
    // No button down: not a drag.
    tile.mouseDrag (mouseEventOn (tile, ModifierKeys(), { 80.0f, 80.0f }, { 20.0f, 20.0f }));
    EXPECT_TRUE (f.log.empty());

    // The grid's answer is true only when some listener sets it. With "a" accepting, the plain
    // question gets true.
    f.first.accept = true;
    const StringArray files { "/tmp/x.mov" };
    EXPECT_TRUE (f.grid->isInterestedInFileDrag (files));

    // This starts the grid's own drag on tile 1. The log entry is cleared, so only calls made
    // during that drag are checked.
    tile.mouseDrag (mouseEventOn (tile, plain, { 80.0f, 80.0f }, { 20.0f, 20.0f }));
    f.log.clear();
    EXPECT_FALSE (f.grid->isInterestedInFileDrag (files));
    EXPECT_TRUE (f.log.empty());   // nobody is asked during the grid's own drag

    // Releasing the button ends the drag. From then on each listener is asked again, "b" then "a".
    tile.mouseUp (mouseEventOn (tile, plain));
    EXPECT_TRUE (f.grid->isInterestedInFileDrag (files));
    EXPECT_EQ (f.log, (std::vector<std::string> { "b:interested(0)", "a:interested(0)" }));

    f.log.clear();
    f.first.accept = false;
    EXPECT_FALSE (f.grid->isInterestedInFileDrag (files));

    f.log.clear();
    // The drop position is not passed on; each listener gets only the file list, here of two
    // paths.
    f.grid->filesDropped ({ "/a.mov", "/b.wav" }, 5, 5);
    EXPECT_EQ (f.log, (std::vector<std::string> { "b:dropped(2)", "a:dropped(2)" }));
}

TEST (GridTiles, DoubleClickRebuildAndPictureUpdates)
{
    GridFixture f (30);
    // 30 tiles in 200 px of height need scrolling, so the view can be moved to y = 600.
    f.grid->setBounds (0, 0, 400, 200);
    f.press (3, plain);
    f.log.clear();
    f.tile (3).mouseDoubleClick (mouseEventOn (f.tile (3), plain));
    EXPECT_EQ (f.log, (std::vector<std::string> { "b:double(103)", "a:double(103)" }));

    // Scrolled down, then items go: the view stays as far down as the content allows.
    f.grid->getViewport().setViewPosition (0, 600);
    ASSERT_EQ (f.grid->getViewport().getViewPositionY(), 600);
    for (int id = 110; id < 130; ++id)
        f.items.remove (id);
    EXPECT_EQ (f.grid->getNumTiles(), 10);
    EXPECT_TRUE (f.selectedIds().empty());
    // Removing 20 items shrinks the content, and the view position is clamped to the new bottom:
    // the content height less the view height. The selection of 103 is dropped by the rebuild even
    // though 103 remains.
    EXPECT_EQ (f.grid->getViewport().getViewPositionY(),
               f.grid->getContent().getHeight() - f.grid->getViewport().getViewHeight());

    // A new picture reaches its tile only; the name stays until a rebuild.
    testing_support::TempFolder folder;
    const auto thumbFile = folder.child ("img104.jpg");
    thumbFile.replaceWithText ("x");
    auto* item = f.items.findById (104);
    const auto picture = ui_testing::solidImage (8, 8, Colours::red);
    // The name and the picture change together, but assetUpdated replaces only the tile's picture.
    // The label keeps "clip4.mov" until a rebuild.
    item->setName ("renamed");
    item->setThumbnail (thumbFile, picture);
    f.items.assetUpdated (104);
    EXPECT_TRUE (f.tile (4).getImage() == picture);
    EXPECT_EQ (f.tile (4).getName(), "clip4.mov");

    AssetCollection other;
    other.add (makeItem (999, "/media/other.mov"));
    other.getAsset (0)->setThumbnail (thumbFile, ui_testing::solidImage (8, 8, Colours::green));
    // An item with no tile, and a null one, must change no tile. The loop then checks that every
    // tile still shows its own item's thumbnail.
    f.grid->assetChanged (other.getAsset (0));   // no tile for that item
    f.grid->assetChanged (nullptr);
    for (int i = 0; i < f.grid->getNumTiles(); ++i)
        EXPECT_TRUE (f.tile (i).getImage() == f.items.getAsset (i)->getThumbnailImage()) << i;
}

// A tile draws its name on one line: a line break as a mark, and bytes of the
// name that were not text (U+FFFD) with a glyph, never the font's box for
// missing glyphs. What the label is given is drawn with the program's fonts,
// character by character, beside a character no font has.
TEST (AssetTile, ANameDrawsAsOneLineOfGlyphs)
{
    // Setting this default makes the tiles' labels use the program's fonts. It is reset at the end
    // so later tests don't inherit it.
    LookAndFeel::setDefaultLookAndFeel (&getProgramLookAndFeel());

    const String replacement = String::charToString (0xfffd);
    struct Case { const char* what; String name; int shownLength; bool shownAsGiven; };
    // The lengths show how the name is changed for display. "line one\nline two.mov" keeps all 21
    // characters, with the break swapped for one mark. The Windows pair "\r\n" becomes a single
    // mark, so 22 characters show as 21. Only the plain and Japanese names are shown exactly as
    // given.
    const Case cases[] = {
        { "a Latin-1 byte", "caf" + replacement + ".mov", 8, false },
        { "an overlong NUL", replacement + replacement + " CLIP0001.MOV", 15, false },
        { "a line break", "line one\nline two.mov", 21, false },
        { "a Windows line break", "line one\r\nline two.mov", 21, false },
        { "a tab", "a\tb.mov", 7, false },
        { "plain text", "CLIP0001.MOV", 12, true },
        { "Japanese", String (CharPointer_UTF8 ("\xe5\xa4\x8f\xe3\x81\xae\xe6\xb9\x96.mov")), 7, true },
    };

    // One character is drawn in white at baseline (8, 22) on a transparent 40 x 30 image. Each row
    // is copied for width * pixelStride bytes, so any row padding is left out and two drawings
    // compare byte for byte.
    const auto drawing = [] (const Font& font, juce_wchar character)
    {
        Image image (Image::ARGB, 40, 30, true);
        Graphics g (image);
        g.setFont (font);
        g.setColour (Colours::white);
        g.drawSingleLineText (String::charToString (character), 8, 22);
        MemoryBlock pixels;
        const Image::BitmapData data (image, Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            pixels.append (data.getLinePointer (y), (size_t) (image.getWidth() * data.pixelStride));
        return pixels;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AssetComponent tile (c.name, ui_testing::solidImage (4, 4, Colours::blue), 7);
        tile.setBounds (0, 0, 180, 120);
        const auto shown = tile.getShownName();
        EXPECT_EQ (tile.getName(), c.name);

        EXPECT_FALSE (shown.containsAnyOf ("\r\n")) << "more than one line";
        EXPECT_EQ (shown.length(), c.shownLength);
        EXPECT_EQ (shown == c.name, c.shownAsGiven);

        const auto font = getUiFont (1);
        // U+FFFF is a noncharacter that no font has, so its drawing is the font's box for a
        // missing glyph. Every shown character must draw differently from it.
        const auto missingGlyph = drawing (font, 0xffff);
        for (auto p = shown.getCharPointer(); ! p.isEmpty();)
        {
            const auto character = p.getAndAdvance();
            EXPECT_NE (drawing (font, character), missingGlyph) << "U+" << String::toHexString ((int) character) << " draws as a box";
        }
    }

    LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (AssetTile, SelectedTileDrawsAnOrangeFrameAndAnUnselectedOneNothing)
{
    AssetComponent tile ("name", ui_testing::solidImage (4, 4, Colours::blue), 7);
    tile.setBounds (0, 0, 120, 86);
    // With the picture cleared, the pixels tested here are the frame's or transparent, so the
    // unselected tile leaves (1, 40) with zero alpha.
    tile.setImage (Image());   // no picture: only the frame (and the label) paint

    auto shot = tile.createComponentSnapshot (tile.getLocalBounds());
    EXPECT_EQ (shot.getPixelAt (1, 40).getAlpha(), 0);

    tile.toggleSelected();
    shot = tile.createComponentSnapshot (tile.getLocalBounds());
    // Selecting the tile paints the frame colour on the left edge (x 1), the right edge (x 118 of
    // 120) and the top (y 1). The inside, at (60, 30), stays transparent.
    EXPECT_EQ (shot.getPixelAt (1, 40), Colour (0xffff8811));
    EXPECT_EQ (shot.getPixelAt (118, 40), Colour (0xffff8811));
    EXPECT_EQ (shot.getPixelAt (60, 1), Colour (0xffff8811));
    EXPECT_EQ (shot.getPixelAt (60, 30).getAlpha(), 0);
}
