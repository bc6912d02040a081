#include "ui/browser/CameraFolderScanner.h"

#include "platform/FileNames.h"
#include "platform/FolderEntries.h"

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

            const auto prefix = ! path.empty() && path.back() == '/' ? path : path + "/";

            FolderEntries::forEach (fd, [&] (const FolderEntries::Entry& entry)
            {
                if (mustStop())
                    return false;

                ++numEntries;

                if (entry.name.find_first_not_of ('.') == std::string::npos)
                    return true;

                const auto kind = kindOf (fd, entry);

                if (kind == EntryKind::folder && depth < limits.maxDepth)
                {
                    const int child = ::openat (fd, entry.name.c_str(),
                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                    if (child >= 0)
                        walkFolder (child, prefix + entry.name, depth + 1);
                }
                else if (kind == EntryKind::file)
                {
                    found.add (FileNames::fromBytes (prefix + entry.name));
                }

                return true;
            });

            ::close (fd);
        }

        // Only clip-named entries are looked at beyond the directory entry,
        // and stat never opens what it looks at (a FIFO stays closed).
        static EntryKind kindOf (int dirFd, const FolderEntries::Entry& entry)
        {
            using Kind = FolderEntries::Kind;

            if (entry.kind == Kind::folder)
                return EntryKind::folder;

            if (! CameraFolderScanner::isClipName (FileNames::fromBytes (entry.name)))
                return EntryKind::other;

            if (entry.kind == Kind::file)
                return EntryKind::file;

            // A link to a clip is listed as a clip; a link to a folder is
            // never followed.
            if (entry.kind == Kind::link)
            {
                struct stat target {};
                if (::fstatat (dirFd, entry.name.c_str(), &target, 0) == 0 && S_ISREG (target.st_mode))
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
CameraFolderScanner::CameraFolderScanner (ClipsFound clipsFound, Limits limits, Walker walker)
    : worker ("CameraFolderScanner",
              [limits, walker = std::move (walker)] (const File& folder, const ShouldStop& shouldStop)
              {
                  return walker (folder, limits, shouldStop);
              },
              [clipsFound = std::move (clipsFound)] (const File&, Array<File> clips)
              {
                  if (clipsFound != nullptr)
                      clipsFound (clips);
              })
{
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
