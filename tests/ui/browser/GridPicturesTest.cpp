/*
 * Tests that the asset browser's grid gives thumbnail pictures only to tiles near the view, and
 * that the pictures held stay within the shared thumbnail cache's capacity while scrolling. The
 * scrolling test runs once on library thumbnails and once on a camera card's temporary thumbnails.
 * PictureLibrary makes a temporary home whose settings point at its own library folder and writes
 * items or clips whose thumbnails are 32-wide JPEGs coloured by number. A tile's picture is then
 * judged by its width and its centre pixel. Every check pumps messages through dispatchUntil until
 * the picture loader is idle and each tile on screen shows its own colour.
 */
#include "ui/browser/AssetBrowserComponent.h"
#include "BrowserTestSupport.h"

#include "library/LibraryDatabase.h"
#include "library/ThumbnailCache.h"
#include "library/ThumbnailFiles.h"

using namespace juce;
using namespace browser_testing;
using testing_support::TempFolder;

namespace
{
    // Far more items than the pictures the screen may hold, each thumbnail a
    // small JPEG of one of a few colours, chosen by the item's id.
    constexpr int manyItems = 600;

    // Six colours, so the colour repeats every six numbers.
    const Colour palette[] = { Colours::red, Colours::lime, Colours::blue, Colours::yellow, Colours::magenta, Colours::cyan };

    Colour colourOf (int id)
    {
        // For example, id 7 gives 7 % 6 = 1, which is lime, and id 6 gives 0, which is red.
        return palette[(size_t) id % std::size (palette)];
    }

    MemoryBlock jpegOf (Colour colour)
    {
        // The width of 32 is what looksLike and tilesWithPictures use to tell a loaded thumbnail
        // from the 1024-wide built-in picture.
        Image image (Image::RGB, 32, 18, true);
        image.clear (image.getBounds(), colour);
        MemoryOutputStream out;
        // JPEG is lossy, so the colour read back is only close to the one written; looksLike
        // allows for this.
        JPEGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    bool looksLike (const Image& picture, Colour colour)
    {
        // Width is checked first, so the built-in picture never passes even if its centre happens
        // to match.
        if (picture.getWidth() != 32)   // the built-in pictures are 1024 wide
            return false;

        // Samples the centre of the 32 x 18 picture, away from any JPEG edge artefacts.
        const auto seen = picture.getPixelAt (16, 9);
        // Each channel may differ by up to 39. For example, pure red read back as (250, 8, 3)
        // still matches.
        return std::abs (seen.getRed() - colour.getRed()) < 40 && std::abs (seen.getGreen() - colour.getGreen()) < 40
               && std::abs (seen.getBlue() - colour.getBlue()) < 40;
    }

    // A library folder of its own in the settings, and the browser's messages
    // for the user collected instead of shown.
    struct PictureLibrary
    {
        PictureLibrary()
        {
            // Thumbnails must exist before writeItems writes files into it.
            library = home.get().getChildFile ("Library");
            library.getChildFile ("Thumbnails").createDirectory();
            // The library path is stored with a trailing slash, the same form writeItems passes to
            // LibraryDatabase::save.
            settings.values().setValue (SettingsKeys::libraryPath, library.getFullPathName() + "/");
            // An empty shower swallows every message, so no message window can block a test; the
            // destructor clears it again.
            AssetBrowserComponent::setMessageShower ([] (const String&, const String&) {});
        }
        ~PictureLibrary()   { AssetBrowserComponent::setMessageShower (nullptr); }

        // Items 1 ... count, imported a minute apart, thumbnails in the library's folder.
        void writeItems (int count)
        {
            AssetCollection items, albums;
            // One clock reading serves every item, so their spacing is exact.
            const auto now = Time::currentTimeMillis();

            for (int id = 1; id <= count; ++id)
            {
                const auto thumb = library.getChildFile ("Thumbnails").getChildFile ("img" + String (id) + ".jpg");
                const auto jpeg = jpegOf (colourOf (id));
                thumb.replaceWithData (jpeg.getData(), jpeg.getSize());
                // Imported 60000 ms apart and ending at now. With count 600, item 1 is 599 minutes
                // old and item 600 is the newest, so newest first reverses the id order.
                items.add (makeItem (id, "/media/CLIP" + String (id) + ".MOV", now - 60000 * (count - id), thumb.getFullPathName()));
            }

            String error;
            // An ASSERT in this void helper ends only the helper. The failure is still recorded
            // for the test.
            ASSERT_TRUE (LibraryDatabase::save (library.getFullPathName() + "/", items, albums, error)) << error;
        }

        // Clips 1 ... count on a card whose thumbnails an earlier visit made.
        File writeCamera (int count)
        {
            const auto card = home.get().getChildFile ("CARD");
            const auto thumbs = library.getChildFile ("TempThumbs");
            card.createDirectory();
            thumbs.createDirectory();

            for (int n = 1; n <= count; ++n)
            {
                // Padded to four digits, for example CLIP0007.MOV, whose trailing number numberOf
                // reads back as 7.
                const auto clip = card.getChildFile ("CLIP" + String (n).paddedLeft ('0', 4) + ".MOV");
                // The clip's content is plain text, so only its stored thumbnail can give the tile
                // a picture.
                clip.replaceWithText ("not decoded: its thumbnail is there");
                const auto jpeg = jpegOf (colourOf (n));
                // The thumbnail goes under the name ThumbnailUpdater::thumbnailName gives the
                // clip, so the camera mode can find it.
                thumbs.getChildFile (ThumbnailUpdater::thumbnailName (clip)).replaceWithData (jpeg.getData(), jpeg.getSize());
            }

            return card;
        }

        ui_testing::ScopedSettings settings;
        TempFolder home;
        File library;
    };

    // A browser on a library of many items, its first screen shown.
    struct ShownLibrary
    {
        ShownLibrary()
        {
            // env is declared before browser, so the library is written before the browser is
            // made.
            env.writeItems (manyItems);
            browser = std::make_unique<AssetBrowserComponent>();
            // 420 x 300 holds only a few of the 600 tiles.
            browser->setBounds (0, 0, 420, 300);
        }

        PictureLibrary env;
        std::unique_ptr<AssetBrowserComponent> browser;
    };

    // The number a clip or an item was made with: its id, or its file's number on the card.
    int numberOf (AssetBrowserComponent& browser, const AssetComponent& tile)
    {
        // In camera mode a tile's id is not the clip's number, so the clip's file name supplies it
        // instead; anything that is not a FileAsset gives -1.
        if (browser.getMode() != BrowserMode::camera)
            return tile.getAssetId();

        auto* clip = dynamic_cast<FileAsset*> (browser.findAsset (tile.getAssetId()));
        return clip != nullptr ? clip->getFile().getFileNameWithoutExtension().getTrailingIntValue() : -1;
    }

    std::vector<AssetComponent*> tilesOnScreen (GridComponent& grid)
    {
        std::vector<AssetComponent*> shown;
        // The view area is in the grid content's coordinates, as the tile bounds are; a tile
        // overlapping it only partly still counts.
        const auto area = grid.getViewport().getViewArea();
        for (int i = 0; i < grid.getNumTiles(); ++i)
            if (grid.getTile (i)->getBounds().intersects (area))
                shown.push_back (grid.getTile (i));
        return shown;
    }

    // Every tile on screen shows its own item's picture, and nothing is read
    // or waits to be shown.
    bool screenShowsItsPictures (AssetBrowserComponent& browser)
    {
        auto& grid = browser.getGrid();

        // A busy loader means pictures are still pending. Returning false keeps dispatchUntil
        // polling.
        if (grid.getPictureLoader().isBusy())
            return false;

        for (auto* tile : tilesOnScreen (grid))
            if (! looksLike (tile->getImage(), colourOf (numberOf (browser, *tile))))
                return false;

        return true;
    }

    // Tiles showing a picture other than the built-in one.
    int tilesWithPictures (GridComponent& grid)
    {
        int count = 0;
        for (int i = 0; i < grid.getNumTiles(); ++i)
            count += grid.getTile (i)->getImage().getWidth() == 32 ? 1 : 0;
        return count;
    }
}

TEST (GridPictures, PicturesHeldStayUnderTheCacheBoundWhileALargeLibraryScrollsEndToEnd)
{
    struct Case
    {
        const char* what;
        int mode;
    };

    const Case cases[] = {
        { "the library's thumbnails", BrowserMode::allMedia },
        { "the camera's temporary thumbnails", BrowserMode::camera },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PictureLibrary env;
        // Pictures already held before this browser exists are subtracted, so only this browser's
        // are measured against the bound.
        const int heldBefore = ThumbnailFiles::getNumPicturesHeld();
        AssetBrowserComponent browser;
        browser.setBounds (0, 0, 420, 300);

        if (c.mode == BrowserMode::camera)
        {
            browser.setCameraFolder (env.writeCamera (manyItems).getFullPathName());
            browser.setMode (BrowserMode::camera);
            auto& clips = browser.getCameraAssets();

            // The camera's pass reads every thumbnail once; the cache keeps few.
            ASSERT_TRUE (dispatchUntil ([&]
            {
                // Every clip listed must have reached the decodes state. The count is checked
                // after the loop because the list may still be growing.
                for (int i = 0; i < clips.size(); ++i)
                    if (clips.getAsset (i)->getThumbnailState() != Asset::ThumbnailState::decodes)
                        return false;
                return clips.size() == manyItems;
            }));
        }
        else
        {
            env.writeItems (manyItems);
            browser.loadLibrary();
        }

        auto& grid = browser.getGrid();
        // All 600 tiles exist even though only those near the view get pictures.
        ASSERT_EQ (grid.getNumTiles(), manyItems);
        auto& viewport = grid.getViewport();
        const int page = viewport.getViewHeight();
        int pages = 0;

        // The loop has no end test of its own. The viewport clamps a position past the end, so a
        // view smaller than the y asked for marks the last page.
        for (int y = 0;; y += page, ++pages)
        {
            viewport.setViewPosition (0, y);
            ASSERT_TRUE (dispatchUntil ([&] { return screenShowsItsPictures (browser); })) << "at " << y;

            const int bound = ThumbnailCache::shared().getCapacity();
            // Held pictures, less the baseline, must not exceed the cache's capacity on any page.
            ASSERT_LE (ThumbnailFiles::getNumPicturesHeld() - heldBefore, bound)
                << "at " << y << ": the cache keeps " << ThumbnailCache::shared().size() << ", tiles show "
                << tilesWithPictures (grid) << " of " << grid.getTilesNearTheView().getLength() << " near the view";
            ASSERT_LE (tilesWithPictures (grid), grid.getTilesNearTheView().getLength()) << "at " << y;
            // Keeps the bound meaningful: a capacity of 300 or more could hold half the library.
            ASSERT_LT (bound, manyItems / 2);

            if (viewport.getViewPositionY() < y)
                break;   // the last page
        }

        // More than 20 pages shows that the scroll covered most of the library rather than
        // stopping early.
        EXPECT_GT (pages, 20);
    }
}

TEST (GridPictures, ATileScrolledBackIntoViewShowsItsPictureAgain)
{
    ShownLibrary shown;
    auto& browser = *shown.browser;
    auto& grid = browser.getGrid();
    auto& viewport = grid.getViewport();

    ASSERT_TRUE (dispatchUntil ([&] { return screenShowsItsPictures (browser); }));
    auto* first = grid.getTile (0);
    // Tile 0 is item 1, so it must show lime.
    ASSERT_TRUE (looksLike (first->getImage(), colourOf (1)));

    // Far enough down that the first tiles let go of their pictures and the
    // cache dropped them.
    for (int y = 0; y < grid.getContent().getHeight(); y += viewport.getViewHeight())
    {
        viewport.setViewPosition (0, y);
        ASSERT_TRUE (dispatchUntil ([&] { return screenShowsItsPictures (browser); }));
    }
    // After the scroll to the end, the first tile has dropped its picture and shows the built-in
    // one.
    ASSERT_FALSE (looksLike (first->getImage(), colourOf (1)));
    int decodedFor = 0;
    // The item's cached thumbnail is gone too, so scrolling back must read the file again.
    // decodedFor is only an out parameter.
    ASSERT_FALSE (browser.findAsset (1)->findCachedThumbnail (decodedFor).isValid());

    viewport.setViewPosition (0, 0);
    ASSERT_TRUE (dispatchUntil ([&] { return screenShowsItsPictures (browser); }));
    // The picture comes back once the tile is near the view again.
    EXPECT_TRUE (looksLike (first->getImage(), colourOf (1)));
}

TEST (GridPictures, AViewSwitchGivesPicturesOnlyToTheTilesNearTheView)
{
    ShownLibrary shown;
    auto& browser = *shown.browser;
    auto& grid = browser.getGrid();
    ASSERT_TRUE (dispatchUntil ([&] { return screenShowsItsPictures (browser); }));

    // Every item is in Recently Added, newest first: the other end of the library.
    for (const int mode : { BrowserMode::recentlyAdded, BrowserMode::albums, BrowserMode::allMedia })
    {
        SCOPED_TRACE (mode);
        browser.setMode (mode);
        // The albums mode shows nothing because writeItems saves an empty album collection.
        EXPECT_EQ (grid.getNumTiles(), mode == BrowserMode::albums ? 0 : manyItems);

        ASSERT_TRUE (dispatchUntil ([&] { return screenShowsItsPictures (browser); }));
        const auto near = grid.getTilesNearTheView();
        EXPECT_LE (tilesWithPictures (grid), near.getLength());
        // Every tile outside the near range must have let go of its picture.
        for (int i = 0; i < grid.getNumTiles(); ++i)
            if (! near.contains (i))
                EXPECT_NE (grid.getTile (i)->getImage().getWidth(), 32) << "tile " << i;
    }

    // Back in All Media the order is by id again, so tile 0 is item 1 rather than the newest item.
    EXPECT_EQ (grid.getTile (0)->getAssetId(), 1);
}

TEST (GridPictures, AStoredThumbnailThatDoesNotDecodeIsMadeAgainFromItsClipWhenShown)
{
    PictureLibrary env;
    const auto clip = env.home.get().getChildFile ("clip.mov");
    ASSERT_TRUE (testing_support::mediaFile ("video_h264_aac.mov").copyFileTo (clip));

    // Cut short by a crash.
    const auto thumb = env.library.getChildFile ("Thumbnails/img7.jpg");
    const auto whole = jpegOf (Colours::red);
    // Only half of the JPEG is written, so the stored thumbnail cannot be decoded.
    thumb.replaceWithData (whole.getData(), whole.getSize() / 2);

    AssetCollection items, albums;
    items.add (makeItem (7, clip.getFullPathName(), 0, thumb.getFullPathName()));
    String error;
    ASSERT_TRUE (LibraryDatabase::save (env.library.getFullPathName() + "/", items, albums, error)) << error;

    AssetBrowserComponent browser;
    browser.setBounds (0, 0, 420, 300);
    auto* tile = browser.getGrid().getTile (0);

    // The clip's first picture, 320 x 240, read back for the tile.
    ASSERT_TRUE (dispatchUntil ([&] { return tile->getImage().getHeight() == tile->getImage().getWidth() * 3 / 4; }));
    // The thumbnail file has been rewritten and now decodes.
    EXPECT_TRUE (ThumbnailFiles::read (thumb).isValid());
    // The item still refers to the same thumbnail path; the new picture replaced the old file in
    // place.
    EXPECT_EQ (browser.findAsset (7)->getThumbnailFile(), thumb);
}
