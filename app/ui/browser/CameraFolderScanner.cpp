#include "ui/browser/CameraFolderScanner.h"

#include "platform/FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

using namespace juce;

namespace
{
    enum class EntryKind { folder, file, other };

    /*  One walk over a folder tree. Folders are opened relative to their
        parent without following links, so a link swapped in for a folder
        meanwhile is refused rather than entered. */
    class ClipWalk
    {
    public:
        ClipWalk (const CameraFolderScanner::Limits& limitsToUse, const CameraFolderScanner::ShouldStop& shouldStopToUse)
            : limits (limitsToUse), shouldStop (shouldStopToUse) {}

        Array<File> run (const File& top)
        {
            // The camera folder itself may be a link (a mount point's alias).
            const int fd = ::open (top.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);

            if (fd >= 0)
                walkFolder (fd, top.getFullPathName().toStdString(), 0);

            return std::move (found);
        }

    private:
        // Names stay bytes: a card's names need not be UTF-8.
        void walkFolder (int fd, const std::string& path, int depth)
        {
            struct stat info {};

            if (::fstat (fd, &info) != 0 || ! entered.insert ({ info.st_dev, info.st_ino }).second)
            {
                ::close (fd);
                return;
            }

            DIR* dir = ::fdopendir (fd);

            if (dir == nullptr)
            {
                ::close (fd);
                return;
            }

            const auto prefix = ! path.empty() && path.back() == '/' ? path : path + "/";

            while (auto* entry = ::readdir (dir))
            {
                if (mustStop())
                    break;

                ++numEntries;
                const std::string name (entry->d_name);

                if (name.find_first_not_of ('.') == std::string::npos)
                    continue;

                const auto kind = kindOf (::dirfd (dir), *entry, name);

                if (kind == EntryKind::folder && depth < limits.maxDepth)
                {
                    const int child = ::openat (::dirfd (dir), entry->d_name,
                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                    if (child >= 0)
                        walkFolder (child, prefix + name, depth + 1);
                }
                else if (kind == EntryKind::file)
                {
                    found.add (FileNames::fromBytes (prefix + name));
                }
            }

            ::closedir (dir);
        }

        // Only clip-named entries are looked at beyond the directory entry,
        // and stat never opens what it looks at (a FIFO stays closed).
        static EntryKind kindOf (int dirFd, const dirent& entry, const std::string& name)
        {
            auto type = entry.d_type;

            if (type == DT_UNKNOWN)
            {
                struct stat info {};
                if (::fstatat (dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    return EntryKind::other;
                type = S_ISDIR (info.st_mode) ? DT_DIR : S_ISREG (info.st_mode) ? DT_REG : S_ISLNK (info.st_mode) ? DT_LNK : DT_UNKNOWN;
            }

            if (type == DT_DIR)
                return EntryKind::folder;

            if (! CameraFolderScanner::isClipName (FileNames::fromBytes (name)))
                return EntryKind::other;

            if (type == DT_REG)
                return EntryKind::file;

            // A link to a clip is listed as a clip; a link to a folder is
            // never followed.
            if (type == DT_LNK)
            {
                struct stat target {};
                if (::fstatat (dirFd, entry.d_name, &target, 0) == 0 && S_ISREG (target.st_mode))
                    return EntryKind::file;
            }

            return EntryKind::other;
        }

        bool mustStop()
        {
            stopped = stopped || numEntries >= limits.maxEntries || (shouldStop != nullptr && shouldStop());
            return stopped;
        }

        const CameraFolderScanner::Limits& limits;
        const CameraFolderScanner::ShouldStop& shouldStop;
        Array<File> found;
        std::set<std::pair<dev_t, ino_t>> entered;
        int numEntries = 0;
        bool stopped = false;
    };
}

//==============================================================================
CameraFolderScanner::CameraFolderScanner (ClipsFound onClipsFound, Limits limitsToUse, Walker walkerToUse)
    : juce::Thread ("CameraFolderScanner"),
      clipsFound (std::move (onClipsFound)),
      limits (limitsToUse),
      walker (std::move (walkerToUse))
{
}

CameraFolderScanner::~CameraFolderScanner()
{
    cancel();
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void CameraFolderScanner::scan (const File& folder)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        request = folder;
        requestGeneration = ++generation;
        result.reset();
        busy = true;
    }

    pending = true;
    cancelPendingUpdate();

    if (! isThreadRunning())
        startThread();

    notify();
}

void CameraFolderScanner::cancel()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++generation;
        request.reset();
        result.reset();
    }

    pending = false;
    cancelPendingUpdate();
}

void CameraFolderScanner::run()
{
    while (! threadShouldExit())
    {
        File folder;
        uint32 scanGeneration = 0;

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (request.has_value())
            {
                folder = *request;
                scanGeneration = requestGeneration;
                request.reset();
            }
            else
            {
                busy = false;
            }
        }

        if (scanGeneration == 0)
        {
            wait (-1);
            continue;
        }

        auto clips = walker (folder, limits, [this, scanGeneration]
        {
            return threadShouldExit() || generation.load() != scanGeneration;
        });

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (generation.load() != scanGeneration)
                continue;

            result = Result { scanGeneration, std::move (clips) };
        }

        triggerAsyncUpdate();
    }
}

void CameraFolderScanner::handleAsyncUpdate()
{
    std::optional<Result> delivered;

    {
        const std::lock_guard<std::mutex> guard (lock);
        std::swap (delivered, result);
    }

    if (! delivered.has_value() || delivered->generation != generation.load())
        return;

    pending = false;

    if (clipsFound != nullptr)
        clipsFound (delivered->clips);
}

Array<File> CameraFolderScanner::findClips (const File& folder, const Limits& limitsToUse, const ShouldStop& shouldStop)
{
    return ClipWalk (limitsToUse, shouldStop).run (folder);
}

bool CameraFolderScanner::isClipName (const File& file)
{
    if (FileNames::nameOf (file).rfind ('.', 0) == 0)
        return false;

    // Camera cards hold upper-case names ("CLIP0001.MOV").
    for (const auto* clipExtension : { "wav", "mp3", "mov", "m4a" })
        if (FileNames::hasExtension (file, clipExtension))
            return true;

    return false;
}
