#pragma once

#include <string>

/*  The end of a saved clip's pictures. A cut by stream copy must keep every
    picture that the last one shown is decoded from, and with reordered
    pictures (B-frames) some of those come after the end in showing order;
    the picture track's edit list then says where showing ends, so those
    pictures are decoded but never shown. Works on a QuickTime file this
    process wrote and nobody else can reach (a save's staged file) whose
    movie box comes last, as the ffmpeg tool writes it. One thread.
*/
namespace MovEditList
{
    /** Makes the file's picture track show at most seconds of pictures,
        counted from the start of its presentation; the track's and the
        movie's durations follow. True when the track now shows no more than
        that (it may have already); false with a reason (in English) when the
        file has no picture track or its boxes cannot be read or written. */
    bool limitPictureTrack (const std::string& path, double seconds, std::string& reason);
}
