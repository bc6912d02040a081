/*
 * Gives a file's creation moment in milliseconds: the birth time from statx when the file system
 * reports one, else the earlier of the modification and status-change times.
 */
#include "platform/FileCreationTime.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace FileCreationTime
{
namespace
{
    int64_t toMs (const struct statx_timestamp& t)
    {
        // Example: 5 s and 999999999 ns give 5999 ms; the rest below a millisecond is dropped.
        return (int64_t) t.tv_sec * 1000 + (int64_t) t.tv_nsec / 1000000;
    }
}

int64_t choose (const Stamps& stamps)
{
    if (stamps.hasBirthTime)
        return stamps.birthMs;

    return std::min (stamps.modifiedMs, stamps.changedMs);
}

int64_t ofFileMs (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return 0;

    struct statx st {};

    if (::statx (AT_FDCWD, path.toRawUTF8(), 0, STATX_BTIME | STATX_MTIME | STATX_CTIME, &st) != 0)
        return 0;

    Stamps stamps;
    // stx_mask says which times statx filled; choose ignores birthMs when BTIME is missing.
    stamps.hasBirthTime = (st.stx_mask & STATX_BTIME) != 0;
    stamps.birthMs = toMs (st.stx_btime);
    stamps.modifiedMs = toMs (st.stx_mtime);
    stamps.changedMs = toMs (st.stx_ctime);
    return choose (stamps);
}
}
