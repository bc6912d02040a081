#include "library/ThumbnailFiles.h"
#include "core/Settings.h"
#include "platform/FileNames.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::File resolvedFolder (const juce::File& folder)
    {
        std::unique_ptr<char, decltype (&::free)> resolved (::realpath (folder.getFullPathName().toRawUTF8(), nullptr), &::free);

        if (resolved == nullptr)
            return {};

        return FileNames::fromBytes (resolved.get());
    }

    // Reads the whole file only when it is a regular file of bounded size.
    // O_NONBLOCK: a FIFO put in the file's place between the check and the
    // open does not hold the thread; O_NOFOLLOW: a link is refused.
    bool readRegularFile (const juce::File& file, juce::MemoryBlock& bytes)
    {
        const auto path = file.getFullPathName();

        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return false;

        struct stat info {};

        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return false;

        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);

        if (fd < 0)
            return false;

        bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode)
                  && info.st_size > 0 && info.st_size <= ThumbnailFiles::maxFileBytes;

        if (ok)
        {
            bytes.setSize ((size_t) info.st_size);
            size_t done = 0;

            while (done < bytes.getSize())
            {
                const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);

                if (n < 0 && errno == EINTR)
                    continue;

                if (n <= 0)
                    break;

                done += (size_t) n;
            }

            // A file that shrank while it was read is not a whole picture.
            ok = done == bytes.getSize();
        }

        ::close (fd);
        return ok;
    }

    struct JpegErrors
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    void failDecode (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
    }

    void emitMessage (j_common_ptr info, int level)
    {
        // Warnings (level -1) are what a truncated or damaged file gives:
        // counted here, and any of them rejects the picture.
        if (level < 0)
            ++info->err->num_warnings;
    }

    void silence (j_common_ptr) {}

    // Everything the decoder touches after setjmp lives in this struct, which
    // outlives the jump, so nothing depends on the values of locals.
    struct JpegDecode
    {
        jpeg_decompress_struct info {};
        JpegErrors errors {};
        juce::Image image;
        std::unique_ptr<juce::Image::BitmapData> pixels;
        bool created = false;

        ~JpegDecode()
        {
            if (created)
                jpeg_destroy_decompress (&info);
        }

        bool run (const juce::MemoryBlock& bytes, int minWidth)
        {
            info.err = jpeg_std_error (&errors.manager);
            errors.manager.error_exit = failDecode;
            errors.manager.emit_message = emitMessage;
            errors.manager.output_message = silence;

            if (setjmp (errors.jump) != 0)
                return false;

            jpeg_create_decompress (&info);
            created = true;
            jpeg_mem_src (&info, static_cast<const unsigned char*> (bytes.getData()), (unsigned long) bytes.getSize());

            if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
                return false;

            if (info.image_width == 0 || info.image_height == 0
                || info.image_width > (JDIMENSION) ThumbnailFiles::maxSide
                || info.image_height > (JDIMENSION) ThumbnailFiles::maxSide
                || (juce::int64) info.image_width * info.image_height > ThumbnailFiles::maxPixels)
                return false;

            unsigned int eighths = 1;

            while (eighths < 8 && (info.image_width * eighths + 7) / 8 < (JDIMENSION) juce::jmax (1, minWidth))
                ++eighths;

            info.scale_num = eighths;
            info.scale_denom = 8;
            info.out_color_space = JCS_EXT_BGR;   // the byte order of the framework's RGB pixels here

            jpeg_start_decompress (&info);

            image = juce::Image (juce::Image::RGB, (int) info.output_width, (int) info.output_height,
                                 false, juce::SoftwareImageType());

            pixels = std::make_unique<juce::Image::BitmapData> (image, juce::Image::BitmapData::writeOnly);

            if (pixels->pixelStride != 3)
                return false;

            while (info.output_scanline < info.output_height)
            {
                JSAMPROW row = pixels->getLinePointer ((int) info.output_scanline);

                if (jpeg_read_scanlines (&info, &row, 1) != 1)
                    return false;
            }

            pixels.reset();
            jpeg_finish_decompress (&info);
            return errors.manager.num_warnings == 0;
        }
    };

    // Counts the pictures decoded here that are still alive: each one's pixel
    // data tells it when it goes, on whichever thread lets go of it last.
    struct HeldPictures final : juce::ImagePixelData::Listener
    {
        void imageDataChanged (juce::ImagePixelData*) override {}
        void imageDataBeingDeleted (juce::ImagePixelData*) override    { --count; }

        std::atomic<int> count { 0 };
    };

    HeldPictures& heldPictures()
    {
        // Leaked on purpose: pictures in static objects may go after
        // function-local statics are gone.
        static auto* instance = new HeldPictures();
        return *instance;
    }

    juce::Image counted (juce::Image picture)
    {
        if (auto* pixels = picture.getPixelData())
        {
            // Not yet shared with any other thread: the listener list is ours.
            pixels->listeners.add (&heldPictures());
            ++heldPictures().count;
        }

        return picture;
    }
}

namespace ThumbnailFiles
{
    bool isDirectlyInside (const juce::File& file, const juce::File& folder)
    {
        const auto name = FileNames::nameOf (file);

        if (name.empty() || name == "." || name == "..")
            return false;

        // The usual case, the very folder by name, needs no look at the disk:
        // only the file itself could still be a link, which read() refuses.
        if (file.getParentDirectory().getFullPathName() == folder.getFullPathName())
            return true;

        const auto realFolder = resolvedFolder (folder);
        const auto realParent = resolvedFolder (file.getParentDirectory());

        return realFolder != juce::File() && realFolder == realParent;
    }

    juce::Image read (const juce::File& file, int minWidth)
    {
        juce::MemoryBlock bytes;

        if (! readRegularFile (file, bytes))
            return {};

        return decode (bytes, minWidth);
    }

    juce::Image decode (const juce::MemoryBlock& bytes, int minWidth)
    {
        const auto* start = static_cast<const unsigned char*> (bytes.getData());

        if (bytes.getSize() < 4 || start[0] != 0xff || start[1] != 0xd8)
            return {};

        JpegDecode decode;
        return decode.run (bytes, minWidth) ? counted (decode.image) : juce::Image();
    }

    int getNumPicturesHeld()
    {
        return heldPictures().count.load();
    }

    juce::File libraryFolder()
    {
        const auto libraryPath = Settings::getLibraryPath();

        if (! juce::File::isAbsolutePath (libraryPath))
            return {};

        return juce::File (libraryPath).getChildFile ("Thumbnails");
    }
}
