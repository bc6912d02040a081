/*
 * Checks ThumbnailFiles::read and ThumbnailFiles::isDirectlyInside against files built on disk in
 * a temporary folder. Pictures are encoded on the fly, cut short, given a false size in their
 * header, or replaced by FIFOs, links, folders and devices. Each read in the first test runs on
 * its own thread under a deadline, so a read that blocks shows up as a failure. The first test
 * also fixes the decoded size, the smallest eighth scale that is still at least 400 wide, and
 * checks that the blue-left, orange-right pattern survives decoding.
 */
#include "library/ThumbnailFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempFolder;

namespace
{
    // Encodes a w by h JPEG whose left w / 2 columns are blue and the rest dark orange, so a
    // decoded picture can be checked for orientation by colour.
    juce::MemoryBlock jpegBytes (int w, int h)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::darkorange);
        g.setColour (juce::Colours::blue);
        g.fillRect (0, 0, w / 2, h);
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    // Writes at most keep bytes of the block to f; the default (size_t) -1 is the largest size_t,
    // so jmin keeps the whole block unless a shorter length is given.
    juce::File writeBytes (const juce::File& f, const juce::MemoryBlock& bytes, size_t keep = (size_t) -1)
    {
        f.replaceWithData (bytes.getData(), juce::jmin (keep, bytes.getSize()));
        return f;
    }

    // A JPEG whose header claims a larger picture than its data holds.
    juce::MemoryBlock withClaimedSize (juce::MemoryBlock bytes, int w, int h)
    {
        // Scans for the first 0xff byte followed by 0xc0 or 0xc2 and overwrites bytes 5 to 8 after
        // it with the height, then the width, each high byte first. The bound i + 8 keeps every
        // write inside the block, and a block with no such pair comes back unchanged.
        auto* b = static_cast<unsigned char*> (bytes.getData());
        for (size_t i = 0; i + 8 < bytes.getSize(); ++i)
            if (b[i] == 0xff && (b[i + 1] == 0xc0 || b[i + 1] == 0xc2))
            {
                b[i + 5] = (unsigned char) (h >> 8); b[i + 6] = (unsigned char) h;
                b[i + 7] = (unsigned char) (w >> 8); b[i + 8] = (unsigned char) w;
                break;
            }
        return bytes;
    }

    // read() on another thread, so a read that blocks fails the test instead
    // of hanging it (the deadline only guards against the hang).
    juce::Image readWithDeadline (const juce::File& f, bool& finished)
    {
        // The lambda captures f by value, so the thread does not refer to the caller's File.
        auto pending = std::async (std::launch::async, [f] { return ThumbnailFiles::read (f); });
        finished = pending.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
        if (! finished)
        {
            // Unblock a reader stuck on a FIFO so the test can end.
            const int fd = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
            return {};
        }
        return pending.get();
    }
}

TEST (ThumbnailFiles, OnlyWholeRegularJpegFilesWithinBoundsAreRead)
{
    TempFolder folder;
    // 320 is below 400, so this picture is expected back at full size.
    const auto good = jpegBytes (320, 180);

    struct Case
    {
        const char* what;
        juce::File file;
        int width, height;   // 0: no picture
    };

    auto path = [&] (const char* name) { return folder.child (name); };

    ::mkfifo (path ("fifo.jpg").getFullPathName().toRawUTF8(), 0600);
    path ("link.jpg").getFullPathName();
    writeBytes (path ("target.jpg"), good);
    ::symlink (path ("target.jpg").getFullPathName().toRawUTF8(), path ("link.jpg").getFullPathName().toRawUTF8());
    path ("folder.jpg").createDirectory();
    {
        juce::FileOutputStream big (path ("big.jpg"));
        big.write (good.getData(), good.getSize());
    }
    ::truncate (path ("big.jpg").getFullPathName().toRawUTF8(), ThumbnailFiles::maxFileBytes + 1);
    {
        juce::MemoryOutputStream png;
        // A whole, valid PNG under a .jpg name: the name alone must not make it readable.
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 8, 8, true), png);
        writeBytes (path ("picture.png.jpg"), png.getMemoryBlock());
    }

    // Expected sizes follow the smallest eighth scale still at least 400 wide: 1280 at 3/8 is 480
    // since 2/8 would be 320; 1920 at 2/8 is 480 since 1/8 is 240; 1024 at 4/8 is 512 since 3/8 is
    // 384; 3200 at 1/8 is exactly 400; 399 has no eighth of 400 or more and stays whole. A claimed
    // size is refused even when neither side reaches 20000, as with 16000 x 8000.
    const Case cases[] = {
        { "a whole JPEG", writeBytes (path ("good.jpg"), good), 320, 180 },
        { "a camera frame is decoded at 3/8", writeBytes (path ("hd.jpg"), jpegBytes (1280, 720)), 480, 270 },
        { "a full HD frame at 2/8", writeBytes (path ("fullhd.jpg"), jpegBytes (1920, 1080)), 480, 270 },
        { "a waveform at 4/8", writeBytes (path ("wave.jpg"), jpegBytes (1024, 570)), 512, 285 },
        { "just wide enough for 1/8", writeBytes (path ("wide.jpg"), jpegBytes (3200, 160)), 400, 20 },
        { "narrower than the widest tile: whole", writeBytes (path ("small.jpg"), jpegBytes (399, 64)), 399, 64 },
        { "cut off half way", writeBytes (path ("half.jpg"), good, good.getSize() / 2), 0, 0 },
        { "cut off before the end marker", writeBytes (path ("end.jpg"), good, good.getSize() - 2), 0, 0 },
        { "header only", writeBytes (path ("header.jpg"), good, 200), 0, 0 },
        { "empty", writeBytes (path ("empty.jpg"), {}, 0), 0, 0 },
        { "a PNG", path ("picture.png.jpg"), 0, 0 },
        { "claims 20000 x 20000", writeBytes (path ("huge.jpg"), withClaimedSize (good, 20000, 20000)), 0, 0 },
        { "claims 16000 x 8000", writeBytes (path ("many.jpg"), withClaimedSize (good, 16000, 8000)), 0, 0 },
        { "larger than a thumbnail file may be", path ("big.jpg"), 0, 0 },
        { "a FIFO", path ("fifo.jpg"), 0, 0 },
        { "a link", path ("link.jpg"), 0, 0 },
        { "a folder", path ("folder.jpg"), 0, 0 },
        { "a device", juce::File ("/dev/zero"), 0, 0 },
        { "missing", path ("missing.jpg"), 0, 0 },
        { "no path", juce::File(), 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bool finished = false;
        const auto image = readWithDeadline (c.file, finished);
        // A read that missed its deadline ends the test here, since its empty image says nothing
        // about the case.
        ASSERT_TRUE (finished);
        EXPECT_EQ (image.isValid(), c.width > 0);
        if (c.width > 0)
        {
            EXPECT_EQ (image.getWidth(), c.width);
            EXPECT_EQ (image.getHeight(), c.height);
            // Samples one pixel near each edge of the middle row, away from the seam at w / 2, to
            // check that the halves come back blue on the left and orange on the right at reduced
            // scales too.
            EXPECT_GT (image.getPixelAt (c.width - 2, c.height / 2).getRed(), 200);   // orange on the right
            EXPECT_GT (image.getPixelAt (1, c.height / 2).getBlue(), 200);             // blue on the left
        }
    }
}

TEST (ThumbnailFiles, InsideMeansADirectChildOfTheRealFolder)
{
    TempFolder root;
    const auto thumbs = root.child ("Thumbnails");
    thumbs.createDirectory();
    root.child ("other").createDirectory();
    thumbs.getChildFile ("sub").createDirectory();
    ::symlink (thumbs.getFullPathName().toRawUTF8(), root.child ("linked").getFullPathName().toRawUTF8());
    ::symlink (root.child ("other").getFullPathName().toRawUTF8(), thumbs.getChildFile ("escape").getFullPathName().toRawUTF8());

    // A path counts only when its real parent is the real folder. A child reached through the
    // linked folder is inside. A child of sub, a path that climbs out with .., a path through the
    // escape link and the folder itself are not.
    const struct { const char* what; juce::String path; bool inside; } cases[] = {
        { "a child", thumbs.getFullPathName() + "/img1.jpg", true },
        { "a child through a linked folder", root.child ("linked").getFullPathName() + "/img1.jpg", true },
        { "a grandchild", thumbs.getFullPathName() + "/sub/img1.jpg", false },
        { "up and out", thumbs.getFullPathName() + "/../other/img1.jpg", false },
        { "out through a link", thumbs.getFullPathName() + "/escape/img1.jpg", false },
        { "the folder itself", thumbs.getFullPathName(), false },
        { "elsewhere", "/etc/passwd", false },
        { "empty", {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ThumbnailFiles::isDirectlyInside (juce::File (c.path), thumbs), c.inside) << c.what;
}
