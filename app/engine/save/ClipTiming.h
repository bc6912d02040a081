#pragma once

#include "engine/FfmpegHandles.h"

#include <cstdint>
#include <memory>
#include <string>

/*  Where a clip's pictures lie, read from its packets without decoding them:
    the container's start (where the ffmpeg tool's -ss counts from), the first
    picture (where the player's times count from) and the picture at any
    time, as the file times it. A save cuts at the very pictures the user
    trimmed to with it, whatever the streams' start times, edit lists,
    reordered pictures or varying frame rate. Times are decoder times in
    microseconds. One thread.
*/
class ClipTiming final
{
public:
    /** Reads the clip at path (a local file); null with FFmpeg's text when it
        cannot. interrupt ends a read that would block. */
    static std::unique_ptr<ClipTiming> read (const std::string& path, AVIOInterruptCB interrupt, std::string& error);

    int64_t getContainerStart() const   { return containerStart; }
    bool hasPictures() const            { return pictureStream >= 0; }
    int64_t getFirstPicture() const     { return firstPicture; }
    int64_t getPictureDuration() const  { return pictureDuration; }

    /** The first picture that starts at or after time less half a picture
        (the one the player shows at time), or where the pictures end when
        none does. The time itself for a clip without pictures. Throws
        FFmpeg's text when the file cannot be read. */
    int64_t pictureFrom (int64_t time);

private:
    ClipTiming() = default;
    /** Reads picture packets from where the demuxer stands; the earliest start
        at or after threshold, else where the pictures end. */
    int64_t earliestPictureFrom (int64_t threshold);

    ffmpeg::FormatContextPtr context;
    ffmpeg::PacketPtr packet;
    int pictureStream = -1;
    AVRational timeBase { 1, 1 };
    int64_t containerStart = 0, firstPicture = 0, pictureDuration = 33333;
};
