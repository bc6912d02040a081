/*
 * Drives ThumbnailLoader with batches of requests for JPEG files and collects what it delivers on
 * the message thread. Each request carries an id, a file, a folder that is empty unless the
 * library file names the file, and a minimum width. Each result echoes its request, along with the
 * picture read and a remake flag. The first test covers where reading is allowed, the decoded
 * width, which failures ask for a new thumbnail, and a repeated request before and after delivery;
 * the second checks that cancel and destruction stop all further delivery.
 */
#include "library/ThumbnailLoader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <sys/stat.h>

using testing_support::TempFolder;
using testing_support::dispatchUntil;

namespace
{
    // Fills every pixel from a fixed-seed random sequence, with alpha forced opaque, so each run
    // encodes the same large file.
    juce::MemoryBlock jpegOf (int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Random random (3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    // What reached the message thread, by request id.
    struct Delivered
    {
        // Keyed by request id, so a result delivered twice overwrites its entry instead of adding
        // one; the tests compare the map's size with the number of requests.
        std::map<int, ThumbnailLoader::Result> results;
        int batches = 0;
        // Stays true only while every batch arrived on the message thread.
        bool onMessageThread = true;

        ThumbnailLoader::Delivery delivery()
        {
            // Captures this, so the Delivered object must outlive the loader and any batch it has
            // still to post.
            return [this] (std::vector<ThumbnailLoader::Result> done)
            {
                onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
                ++batches;
                for (const auto& result : done)
                    results[result.request.id] = result;
            };
        }
    };
}

TEST (ThumbnailLoader, ReadsAtTheWidthAskedOnlyWhereItMayAndTellsWhichToMakeAgain)
{
    TempFolder folder;
    const auto thumbs = folder.child ("Thumbnails");
    const auto elsewhere = folder.child ("elsewhere");
    thumbs.createDirectory();
    elsewhere.createDirectory();
    const auto whole = jpegOf (320, 180);

    const auto write = [&whole] (const juce::File& f, size_t cut = 0) { f.replaceWithData (whole.getData(), whole.getSize() - cut); };
    const auto in = [&thumbs] (const char* name) { return thumbs.getChildFile (name); };

    struct Case
    {
        const char* what;
        juce::File file;
        bool named;          // from the library file: only read inside the folder
        int minWidth;
        int width;           // of the picture read; 0: none
        bool remake;
    };

    // A request with no folder is read wherever it is but never marked for remaking, even when cut
    // short. A named file outside the folder is not read at all. Inside the folder, a broken file
    // or a FIFO sets remake, while a missing file or a folder in its place does not.
    const Case cases[] = {
        // 320 wide at 3/8 is the smallest eighth of at least 100.
        { "known to decode, read as it is", elsewhere.getChildFile ("a.jpg"), false, 100, 120, false },
        { "named, in the folder", in ("b.jpg"), true, 400, 320, false },
        { "named, outside the folder", elsewhere.getChildFile ("c.jpg"), true, 100, 0, false },
        { "named, cut short in the folder", in ("d.jpg"), true, 100, 0, true },
        { "named, a FIFO in the folder", in ("e.jpg"), true, 100, 0, true },
        { "named, missing", in ("f.jpg"), true, 100, 0, false },
        { "named, a folder in its place", in ("g.jpg"), true, 100, 0, false },
        { "known to decode, but cut short since", elsewhere.getChildFile ("h.jpg"), false, 100, 0, false },
    };

    write (cases[0].file);
    write (cases[1].file);
    write (cases[2].file);
    write (cases[3].file, whole.getSize() / 2);
    // Without the FIFO, the fifth case would test a missing file instead, so the test stops if
    // mkfifo fails.
    ASSERT_EQ (::mkfifo (cases[4].file.getFullPathName().toRawUTF8(), 0600), 0);
    cases[6].file.createDirectory();
    write (cases[7].file, whole.getSize() / 2);

    Delivered delivered;
    ThumbnailLoader loader (delivered.delivery());
    std::vector<ThumbnailLoader::Request> requests;
    for (size_t i = 0; i < std::size (cases); ++i)
        requests.push_back ({ (int) i, cases[i].file, cases[i].named ? thumbs : juce::File(), cases[i].minWidth });
    loader.want (requests);

    // Results arrive through the message loop, which dispatchUntil runs; a wait without it would
    // never see them.
    ASSERT_TRUE (dispatchUntil ([&] { return delivered.results.size() == std::size (cases); }));
    EXPECT_TRUE (delivered.onMessageThread);
    EXPECT_FALSE (loader.isBusy());

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto& result = delivered.results[(int) i];
        SCOPED_TRACE (c.what);
        EXPECT_EQ (result.picture.getWidth(), c.width);
        EXPECT_EQ (result.remake, c.remake);
        EXPECT_EQ (result.request.file, c.file);
    }

    // Asked again while its result waits for the message thread: not read
    // again; once delivered, it is.
    const int read = loader.getNumRead();
    loader.want ({ requests[1] });
    // waitUntil does not run the message loop, so the result of this read stays undelivered while
    // the same request is made again below.
    ASSERT_TRUE (testing_support::waitUntil ([&] { return loader.getNumRead() == read + 1; }));
    loader.want ({ requests[1] });
    ASSERT_TRUE (dispatchUntil ([&] { return ! loader.isBusy(); }));
    // The repeat made while the first result was still pending caused no second read.
    EXPECT_EQ (loader.getNumRead(), read + 1);
    loader.want ({ requests[1] });
    ASSERT_TRUE (dispatchUntil ([&] { return ! loader.isBusy(); }));
    // After delivery, the same request is read again.
    EXPECT_EQ (loader.getNumRead(), read + 2);
}

TEST (ThumbnailLoader, CancelAndDestructionDeliverNothingMore)
{
    TempFolder folder;
    const auto jpeg = jpegOf (640, 360);
    std::vector<ThumbnailLoader::Request> requests;
    for (int i = 0; i < 200; ++i)
    {
        const auto file = folder.child ("img" + juce::String (i) + ".jpg");
        file.replaceWithData (jpeg.getData(), jpeg.getSize());
        requests.push_back ({ i, file, {}, 400 });
    }

    // Held outside the loader's block, so it is still alive when the message loop runs after the
    // loader is gone and can count any stray batch.
    auto delivered = std::make_shared<Delivered>();

    {
        ThumbnailLoader loader (delivered->delivery());
        loader.want (requests);
        // At least two reads have finished, but waitUntil has not run the message loop, so their
        // results are still pending when cancel is called; none may reach delivered.
        ASSERT_TRUE (testing_support::waitUntil ([&] { return loader.getNumRead() >= 2; }));
        loader.cancel();
        ASSERT_TRUE (dispatchUntil ([&] { return ! loader.isBusy(); }));
        EXPECT_EQ (delivered->results.size(), 0u);

        // Destroyed with its whole list waiting and a read under way.
        loader.want (requests);
    }

    // Gives any batch posted before or during destruction 50 ms of message loop in which to
    // arrive; none may.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (delivered->batches, 0);
}
