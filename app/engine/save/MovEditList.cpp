/*
 * Rewrites the movie box of a QuickTime file in place so its picture track shows no more than a
 * given number of seconds. Box headers at the top level are walked with pread until the moov box
 * is found, and that box is read whole into memory, where its nested boxes are parsed from the
 * buffer. Existing edit-list entries are shortened, or a one-entry edit list is inserted after the
 * track header and the moov and trak sizes grow by 36 bytes. Picture-track durations are then
 * capped, the movie duration becomes the longest track's, and the buffer is written back at its
 * old offset with pwrite.
 */
#include "engine/save/MovEditList.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using Bytes = std::vector<uint8_t>;

    uint32_t read32 (const Bytes& b, size_t at)
    {
        // Big-endian; the caller keeps at + 4 within b. For example, bytes 00 00 01 00 read as
        // 256.
        return (uint32_t) b[at] << 24 | (uint32_t) b[at + 1] << 16 | (uint32_t) b[at + 2] << 8 | b[at + 3];
    }

    // The high word comes first, as in the file.
    uint64_t read64 (const Bytes& b, size_t at)   { return (uint64_t) read32 (b, at) << 32 | read32 (b, at + 4); }

    void write32 (Bytes& b, size_t at, uint32_t v)
    {
        // The most significant byte goes first: i = 0 takes bits 24..31.
        for (int i = 0; i < 4; ++i)
            b[at + (size_t) i] = (uint8_t) (v >> (24 - 8 * i));
    }

    void write64 (Bytes& b, size_t at, uint64_t v)
    {
        write32 (b, at, (uint32_t) (v >> 32));
        write32 (b, at + 4, (uint32_t) v);
    }

    /** One box: where it starts, where its contents start and where it ends. */
    struct Box
    {
        std::string type;
        // start is the header's first byte, contents follows the 8- or 16-byte header, and end is
        // start plus the box's size.
        size_t start = 0, contents = 0, end = 0;
    };

    /** The boxes directly inside [from, to) of b. */
    std::vector<Box> boxesIn (const Bytes& b, size_t from, size_t to)
    {
        std::vector<Box> boxes;
        // Stops once fewer than 8 bytes remain, too few for a header.
        for (size_t at = from; at + 8 <= to;)
        {
            uint64_t size = read32 (b, at);
            size_t header = 8;
            // A size of 1 means a 64-bit size follows the type. Without 16 bytes left, the size
            // stays 1 and the check below ends the scan.
            if (size == 1 && at + 16 <= to)
            {
                size = read64 (b, at + 8);
                header = 16;
            }
            else if (size == 0)
            {
                // A size of 0 means the box runs to the end of the range.
                size = to - at;
            }
            // A size smaller than its own header, or one reaching past the range, ends the scan
            // and keeps the boxes found so far. This also guarantees that at always moves forward.
            if (size < header || size > to - at)
                break;
            boxes.push_back ({ std::string (reinterpret_cast<const char*> (&b[at + 4]), 4), at, at + header, at + (size_t) size });
            at += (size_t) size;
        }
        return boxes;
    }

    // Returns the first direct child of that type, or nullopt when there is none.
    std::optional<Box> child (const Bytes& b, const Box& parent, const char* type)
    {
        for (const auto& box : boxesIn (b, parent.contents, parent.end))
            if (box.type == type)
                return box;
        return std::nullopt;
    }

    /** A full box's duration field: where it lies and how wide it is. */
    struct Field { size_t at; bool wide; };

    uint64_t get (const Bytes& b, Field f)            { return f.wide ? read64 (b, f.at) : read32 (b, f.at); }
    // A narrow field keeps only the low 32 bits of value.
    void set (Bytes& b, Field f, uint64_t value)      { f.wide ? write64 (b, f.at, value) : write32 (b, f.at, (uint32_t) value); }

    // mvhd: version, flags, creation and change times, time scale, duration.
    Field movieDuration (const Bytes& b, const Box& mvhd)
    {
        // Version 1 uses 8-byte times and duration. Version 0 puts the duration at 4 + 4 + 4 + 4 =
        // 16; version 1 puts it at 4 + 8 + 8 + 4 = 24.
        const bool wide = b[mvhd.contents] == 1;
        return { mvhd.contents + (wide ? 24 : 16), wide };
    }

    // tkhd: version, flags, creation and change times, track id, reserved, duration.
    Field trackDuration (const Bytes& b, const Box& tkhd)
    {
        // Version 0 puts the duration at 4 + 4 + 4 + 4 (track id) + 4 (reserved) = 20; version 1
        // puts it at 4 + 8 + 8 + 4 + 4 = 28.
        const bool wide = b[tkhd.contents] == 1;
        return { tkhd.contents + (wide ? 28 : 20), wide };
    }

    bool isPictureTrack (const Bytes& b, const Box& trak)
    {
        const auto mdia = child (b, trak, "mdia");
        const auto hdlr = mdia ? child (b, *mdia, "hdlr") : std::nullopt;
        // The handler type follows version, flags and a 4-byte field, at offset 8; the check makes
        // sure its 4 bytes lie inside the box.
        return hdlr && hdlr->contents + 12 <= hdlr->end
               && std::memcmp (&b[hdlr->contents + 8], "vide", 4) == 0;
    }

    /** Moves size bytes at offset with io (pread or pwrite), however many calls it takes. */
    template <typename Io>
    bool transferAll (Io&& io, size_t size)
    {
        // io is given how much is done and moves the rest from there; a short transfer just loops.
        for (size_t done = 0; done < size;)
        {
            const ssize_t moved = io (done);
            // An interrupted call is retried. errno is read only when the call failed.
            if (moved < 0 && errno == EINTR)
                continue;
            // A transfer of 0 bytes counts as failure, so a file shorter than expected is not read
            // as padded.
            if (moved <= 0)
                return false;
            done += (size_t) moved;
        }
        return true;
    }

    bool readAt (int fd, Bytes& into, uint64_t offset, size_t size)
    {
        into.resize (size);
        return transferAll ([&] (size_t done) { return ::pread (fd, into.data() + done, size - done, (off_t) (offset + done)); }, size);
    }

    bool writeAt (int fd, const Bytes& bytes, uint64_t offset)
    {
        return transferAll ([&] (size_t done) { return ::pwrite (fd, bytes.data() + done, bytes.size() - done, (off_t) (offset + done)); },
                            bytes.size());
    }

    /** Where the movie box lies: the last top-level box, as the tool writes it. */
    std::optional<std::pair<uint64_t, uint64_t>> findMovieBox (int fd, uint64_t fileSize)
    {
        Bytes header;
        for (uint64_t at = 0; at + 8 <= fileSize;)
        {
            // Reads 16 bytes when that many remain, so a 64-bit size can be seen; otherwise it
            // reads 8.
            if (! readAt (fd, header, at, 16 <= fileSize - at ? 16 : 8))
                return std::nullopt;
            uint64_t size = read32 (header, 0);
            // With only 8 bytes read, a size of 1 stays 1 and fails the size check below.
            if (size == 1 && header.size() == 16)
                size = read64 (header, 8);
            else if (size == 0)
                size = fileSize - at;
            if (size < 8 || size > fileSize - at)
                return std::nullopt;
            // Returns the offset and size of the first top-level box typed moov.
            if (std::memcmp (&header[4], "moov", 4) == 0)
                return std::make_pair (at, size);
            at += size;
        }
        return std::nullopt;
    }

    /** Grows the box sizes of the chain start..end by extra bytes (32-bit sizes only). */
    bool grow (Bytes& b, const std::vector<Box>& chain, uint32_t extra)
    {
        // The chain is every box that encloses the insertion point. Each must have an 8-byte
        // header; on failure b has been partly changed, but the caller then returns without
        // writing it.
        for (const auto& box : chain)
        {
            if (box.contents - box.start != 8)
                return false;
            write32 (b, box.start, read32 (b, box.start) + extra);
        }
        return true;
    }

    /** An edit list of one edit: the track's media from its start for duration. */
    Bytes oneEdit (uint32_t duration)
    {
        // 36 bytes is the 8-byte edts header plus a 28-byte elst: its 8-byte header, 4 for version
        // and flags, 4 for the count and 12 for one entry.
        Bytes e (36, 0);
        write32 (e, 0, 36);
        std::memcpy (&e[4], "edts", 4);
        write32 (e, 8, 28);
        std::memcpy (&e[12], "elst", 4);
        write32 (e, 20, 1);          // one entry, after version and flags 0
        write32 (e, 24, duration);
        write32 (e, 28, 0);          // from the media's start
        // The rate is a 16.16 fixed-point value, so 0x00010000 is 1.0.
        write32 (e, 32, 0x00010000); // at normal speed
        return e;
    }
}

namespace MovEditList
{
    bool limitPictureTrack (const std::string& path, double seconds, std::string& reason)
    {
        // O_NOFOLLOW refuses a symbolic link as the last component of the path.
        const int fd = ::open (path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
        {
            reason = std::strerror (errno);
            return false;
        }
        // Closes the descriptor on every return below.
        struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };

        struct stat status {};
        if (::fstat (fd, &status) != 0)
        {
            reason = std::strerror (errno);
            return false;
        }
        const auto fileSize = (uint64_t) status.st_size;
        const auto where = findMovieBox (fd, fileSize);
        Bytes b;
        // Offsets in b from here on are relative to the moov box's start.
        if (! where || ! readAt (fd, b, where->first, (size_t) where->second))
        {
            reason = "The saved file has no movie box.";
            return false;
        }

        // The contents are taken to start 8 bytes in, as in a box with a 32-bit size.
        Box moov { "moov", 0, 8, b.size() };
        const auto mvhd = child (b, moov, "mvhd");
        // 32 bytes hold a version-1 header up to the end of its duration.
        if (! mvhd || mvhd->end - mvhd->contents < 32)
        {
            reason = "The saved file has no movie header.";
            return false;
        }
        // The time scale lies just before the duration: at 12 in version 0, at 20 in version 1.
        const uint32_t timescale = read32 (b, mvhd->contents + (b[mvhd->contents] == 1 ? 20 : 12));
        // Written as !(seconds >= 0) so that a NaN is refused along with negative values.
        if (timescale == 0 || ! (seconds >= 0.0))
        {
            reason = "The saved file has no time scale.";
            return false;
        }
        // Rounded down: the picture that would start at the end is not shown.
        const auto limit = (uint64_t) std::floor (seconds * timescale);

        // Edit and track-header durations are in the movie's time scale, so one limit serves all;
        // for example, 2.5 s at 600 gives 1500. If several picture tracks exist, the loop keeps
        // the last one.
        std::optional<Box> pictures;
        for (const auto& box : boxesIn (b, moov.contents, moov.end))
            if (box.type == "trak" && isPictureTrack (b, box))
                pictures = box;
        const auto tkhd = pictures ? child (b, *pictures, "tkhd") : std::nullopt;
        if (! tkhd || tkhd->end - tkhd->contents < 28)
        {
            reason = "The saved file has no picture track.";
            return false;
        }

        const auto edts = child (b, *pictures, "edts");
        const auto elst = edts ? child (b, *edts, "elst") : std::nullopt;
        if (elst)
        {
            // Each edit shows part of the media; those past the limit are cut short.
            const bool wide = b[elst->contents] == 1;
            const size_t entrySize = wide ? 20 : 12;
            const uint32_t count = read32 (b, elst->contents + 4);
            // The whole entry table is bounds-checked before any entry is read or changed.
            if (elst->contents + 8 + (size_t) count * entrySize > elst->end)
            {
                reason = "The saved file's edit list is damaged.";
                return false;
            }
            uint64_t shown = 0;
            for (uint32_t i = 0; i < count; ++i)
            {
                const Field duration { elst->contents + 8 + i * entrySize, wide };
                const uint64_t d = get (b, duration);
                // Entries are shortened in order, never removed. For example, with limit 1500,
                // entries of 1000 and 800 become 1000 and 500, and any after them become 0.
                const uint64_t kept = shown >= limit ? 0 : std::min (d, limit - shown);
                set (b, duration, kept);
                shown += kept;
            }
        }
        else if (get (b, trackDuration (b, *tkhd)) > limit)
        {
            // Without an edit list the whole media is shown: give it one.
            if (limit > UINT32_MAX || where->first + where->second != fileSize
                || ! grow (b, { moov, *pictures }, 36))
            {
                // Refused when the edit would need more than 32 bits, when moov is not the file's
                // last box (a grown box would overwrite what follows), or when moov or the track
                // uses a 64-bit size header.
                reason = "The saved file's picture track cannot be given an edit list.";
                return false;
            }
            const auto edit = oneEdit ((uint32_t) limit);
            // Inserted right after tkhd inside the track, so every byte after that point moves 36
            // bytes further in.
            b.insert (b.begin() + (long) tkhd->end, edit.begin(), edit.end());
            // The new end lets the scan below cover the inserted bytes.
            moov.end = b.size();
        }

        // The durations follow what is shown: the track's, then the movie's, the longest track.
        uint64_t longest = 0;
        // The tracks are parsed again from b, since an insertion may have moved them.
        for (const auto& box : boxesIn (b, moov.contents, moov.end))
        {
            if (box.type != "trak")
                continue;
            const auto header = child (b, box, "tkhd");
            if (! header || header->end - header->contents < 28)
                continue;
            const auto field = trackDuration (b, *header);
            // Only picture tracks are capped; other tracks keep their durations, so the longest
            // may still exceed the limit.
            if (isPictureTrack (b, box) && get (b, field) > limit)
                set (b, field, limit);
            longest = std::max (longest, get (b, field));
        }
        // Set even when no track changed, so the movie duration always equals the longest track's.
        set (b, movieDuration (b, *mvhd), longest);

        // Written back at the same offset. A grown box extends the file past its old end, which is
        // allowed only because moov was last.
        if (! writeAt (fd, b, where->first))
        {
            // When pwrite returned 0, errno may still be 0, so EIO is reported instead.
            reason = std::strerror (errno != 0 ? errno : EIO);
            return false;
        }
        return true;
    }
}
