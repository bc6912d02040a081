// screen_grab: the screenshots and picture comparisons of the display tests.
// A road takes hundreds of them while it waits for the screen to change or to
// stand still; ImageMagick's import and compare spend about a third of a
// second of processor time on each, time the program under test then lacks on
// a small machine. This takes the root window in one request and writes or
// reads pictures with libpng's quick settings.
//
//   screen_grab <out.png> [WxH+X+Y]   the screen, or a part of it, as RGB; the
//                                     same pixels always give the same bytes
//   screen_grab --same <a.png> <b.png>
//                                     0 when both hold the same pixels, 1 when
//                                     they do not (or differ in size)
// Anything that fails prints why and ends with 2.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int failed = 2;

struct Area { int width = 0, height = 0, x = 0, y = 0; };

bool parseArea (const char* text, Area& area)
{
    char end = 0;
    return std::sscanf (text, "%dx%d+%d+%d%c", &area.width, &area.height, &area.x, &area.y, &end) == 4
        && area.width > 0 && area.height > 0 && area.x >= 0 && area.y >= 0;
}

int shiftOf (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++shift; }
    return shift;
}

int xErrorCode = 0;
int rememberXError (Display*, XErrorEvent* event) { xErrorCode = event->error_code; return 0; }

bool grab (const char* path, const char* areaText)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr) { std::fprintf (stderr, "screen_grab: no display\n"); return false; }

    const Window root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);
    Area area { attributes.width, attributes.height, 0, 0 };
    if (areaText != nullptr && ! parseArea (areaText, area))
    {
        std::fprintf (stderr, "screen_grab: \"%s\" is not WxH+X+Y\n", areaText);
        XCloseDisplay (display);
        return false;
    }
    // As a crop of a whole screenshot would, a part reaching past the screen's
    // edge is cut at it.
    area.width = std::min (area.width, attributes.width - area.x);
    area.height = std::min (area.height, attributes.height - area.y);
    if (area.width <= 0 || area.height <= 0)
    {
        std::fprintf (stderr, "screen_grab: %s lies outside the %dx%d screen\n",
                      areaText, attributes.width, attributes.height);
        XCloseDisplay (display);
        return false;
    }

    XSetErrorHandler (rememberXError);
    XImage* image = XGetImage (display, root, area.x, area.y, (unsigned) area.width, (unsigned) area.height,
                               AllPlanes, ZPixmap);
    if (image == nullptr || xErrorCode != 0)
    {
        std::fprintf (stderr, "screen_grab: the screen could not be read (X error %d)\n", xErrorCode);
        XCloseDisplay (display);
        return false;
    }

    const int redShift = shiftOf (image->red_mask), greenShift = shiftOf (image->green_mask),
              blueShift = shiftOf (image->blue_mask);
    const auto channel = [] (unsigned long pixel, unsigned long mask, int shift)
    {
        const unsigned long top = mask >> shift;
        return (png_byte) (top == 0 ? 0 : ((pixel & mask) >> shift) * 255 / top);
    };
    std::vector<png_byte> rgb ((size_t) area.width * (size_t) area.height * 3);
    auto* out = rgb.data();
    // The usual 24-bit screen is read straight from its rows; any other through Xlib.
    const bool plainTrueColour = image->bits_per_pixel == 32 && image->byte_order == LSBFirst
                              && image->red_mask == 0xff0000 && image->green_mask == 0xff00
                              && image->blue_mask == 0xff;
    for (int y = 0; y < area.height; ++y)
    {
        const auto* row = reinterpret_cast<const unsigned char*> (image->data) + (size_t) y * (size_t) image->bytes_per_line;
        for (int x = 0; x < area.width; ++x)
        {
            if (plainTrueColour)
            {
                const unsigned char* bgrx = row + x * 4;
                *out++ = bgrx[2];
                *out++ = bgrx[1];
                *out++ = bgrx[0];
                continue;
            }
            const unsigned long pixel = XGetPixel (image, x, y);
            *out++ = channel (pixel, image->red_mask, redShift);
            *out++ = channel (pixel, image->green_mask, greenShift);
            *out++ = channel (pixel, image->blue_mask, blueShift);
        }
    }
    XDestroyImage (image);
    XCloseDisplay (display);

    // Written beside the destination and renamed into place, so a reader never
    // meets half a picture.
    const std::string temporary = std::string (path) + ".part";
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = (png_uint_32) area.width;
    png.height = (png_uint_32) area.height;
    png.format = PNG_FORMAT_RGB;
    png.flags = PNG_IMAGE_FLAG_FAST;
    if (! png_image_write_to_file (&png, temporary.c_str(), 0, rgb.data(), 0, nullptr))
    {
        std::fprintf (stderr, "screen_grab: %s could not be written: %s\n", path, png.message);
        std::remove (temporary.c_str());
        return false;
    }
    if (std::rename (temporary.c_str(), path) != 0)
    {
        std::perror ("screen_grab: rename");
        std::remove (temporary.c_str());
        return false;
    }
    return true;
}

bool readRgba (const char* path, png_image& png, std::vector<png_byte>& pixels)
{
    png = {};
    png.version = PNG_IMAGE_VERSION;
    if (! png_image_begin_read_from_file (&png, path))
    {
        std::fprintf (stderr, "screen_grab: %s: %s\n", path, png.message);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    pixels.resize (PNG_IMAGE_SIZE (png));
    if (! png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr))
    {
        std::fprintf (stderr, "screen_grab: %s: %s\n", path, png.message);
        png_image_free (&png);
        return false;
    }
    return true;
}

bool sameBytes (const char* first, const char* second)
{
    const auto contents = [] (const char* path)
    {
        std::string bytes;
        if (FILE* file = std::fopen (path, "rb"))
        {
            char buffer[65536];
            for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
                bytes.append (buffer, n);
            std::fclose (file);
        }
        return bytes;
    };
    const std::string a = contents (first);
    return ! a.empty() && a == contents (second);
}

int samePixels (const char* first, const char* second)
{
    // Two grabs of the same pixels are the same bytes; pictures written by
    // other tools are compared pixel by pixel.
    if (sameBytes (first, second))
        return 0;
    png_image a {}, b {};
    std::vector<png_byte> pixelsA, pixelsB;
    if (! readRgba (first, a, pixelsA) || ! readRgba (second, b, pixelsB))
        return failed;
    const bool same = a.width == b.width && a.height == b.height && pixelsA == pixelsB;
    return same ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && std::strcmp (argv[1], "--same") == 0)
        return samePixels (argv[2], argv[3]);
    if ((argc == 2 || argc == 3) && argv[1][0] != '-')
        return grab (argv[1], argc == 3 ? argv[2] : nullptr) ? 0 : failed;
    std::fprintf (stderr, "usage: screen_grab <out.png> [WxH+X+Y] | screen_grab --same <a.png> <b.png>\n");
    return failed;
}
