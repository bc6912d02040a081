#include "platform/Trash.h"

#include "platform/FileCopy.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const std::string infoSuffix = ".trashinfo";
    const std::string markerPrefix = ".corvela-partial-";
    constexpr size_t markerHashDigits = 16;

    class Descriptor
    {
    public:
        explicit Descriptor (int fd = -1) : handle (fd) {}
        Descriptor (Descriptor&& other) noexcept : handle (other.handle)   { other.handle = -1; }
        Descriptor& operator= (Descriptor&& other) noexcept
        {
            std::swap (handle, other.handle);
            return *this;
        }
        ~Descriptor()           { if (handle >= 0) ::close (handle); }
        int get() const         { return handle; }

    private:
        int handle;
        JUCE_DECLARE_NON_COPYABLE (Descriptor)
    };

    /** A path for messages: the bytes as UTF-8, any byte that is not part
        of a valid sequence shown as '?'. */
    juce::String shownPath (const std::string& bytes)
    {
        std::string shown;
        for (size_t i = 0; i < bytes.size();)
        {
            const auto lead = (unsigned char) bytes[i];
            const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
            bool valid = length > 0 && i + length <= bytes.size();
            for (size_t k = 1; valid && k < length; ++k)
                valid = ((unsigned char) bytes[i + k] & 0xC0) == 0x80;

            if (valid)
                shown.append (bytes, i, length);
            else
                shown += '?';
            i += valid ? length : 1;
        }
        return juce::String::fromUTF8 (shown.data(), (int) shown.size());
    }

    juce::String systemError (const juce::String& what, int error)
    {
        return what + ": " + juce::String (std::strerror (error));
    }

    std::string nameOf (const std::string& path)
    {
        return path.substr (path.find_last_of ('/') + 1);
    }

    std::string parentOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        return slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);
    }

    bool isFolder (const std::string& path)
    {
        struct stat status {};
        return ::stat (path.c_str(), &status) == 0 && S_ISDIR (status.st_mode);
    }

    /** Makes the folder and those above it (mode 0700); 0 or the errno. */
    int makeFolder (const std::string& folder)
    {
        if (isFolder (folder))
            return 0;

        const auto parent = parentOf (folder);
        if (parent != folder)
            if (const int error = makeFolder (parent))
                return error;

        if (::mkdir (folder.c_str(), 0700) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;

        // Taken by something else than a folder, or by a link to nowhere.
        struct stat status {};
        if (::stat (folder.c_str(), &status) != 0)
            return errno;
        return S_ISDIR (status.st_mode) ? 0 : ENOTDIR;
    }

    bool makeTrashFolder (const std::string& folder, juce::String& errorText)
    {
        if (const int error = makeFolder (folder))
        {
            errorText = systemError ("Cannot create the trash folder " + shownPath (folder), error);
            return false;
        }
        return true;
    }

    /** The longest name the info folder takes, less room for ".trashinfo". */
    size_t longestTrashName (const std::string& infoFolder)
    {
        const long limit = ::pathconf (infoFolder.c_str(), _PC_NAME_MAX);
        const size_t nameMax = limit > 32 && limit < 4096 ? (size_t) limit : 255;
        return nameMax - infoSuffix.size();
    }

    /** The first `room` bytes of text, less the start of a UTF-8 sequence
        that would be cut in half. */
    std::string cutToFit (const std::string& text, size_t room)
    {
        if (text.size() <= room)
            return text;

        size_t cut = room;
        for (int back = 0; back < 3 && cut > 0 && ((unsigned char) text[cut] & 0xC0) == 0x80; ++back)
            --cut;
        if (((unsigned char) text[cut] & 0xC0) == 0x80)
            cut = room;     // not UTF-8 here: bytes are all there is
        return text.substr (0, cut);
    }

    /** "stem(number).ext" in at most maxBytes; number 1 is the name itself.
        The extension is what follows the last dot that does not open the name. */
    std::string candidateName (const std::string& name, int number, size_t maxBytes)
    {
        const auto dot = name.find_last_of ('.');
        std::string stem = name, extension;
        if (dot != std::string::npos && dot > 0)
        {
            stem = name.substr (0, dot);
            extension = name.substr (dot);
        }

        const std::string suffix = number > 1 ? "(" + std::to_string (number) + ")" : std::string();
        if (extension.size() + suffix.size() >= maxBytes)
        {
            stem = name;    // an extension that long cannot be kept
            extension.clear();
        }

        return cutToFit (stem, maxBytes - suffix.size() - extension.size()) + suffix + extension;
    }

    /** The marker's name for a trash name: fixed length, whatever the name. */
    std::string markerName (const std::string& trashName)
    {
        std::uint64_t hash = 14695981039346656037ull;    // FNV-1a
        for (const char c : trashName)
            hash = (hash ^ (unsigned char) c) * 1099511628211ull;

        char digits[markerHashDigits + 1] = {};
        std::snprintf (digits, sizeof (digits), "%016llx", (unsigned long long) hash);
        return markerPrefix + digits;
    }

    bool isMarkerName (const std::string& name)
    {
        if (name.size() != markerPrefix.size() + markerHashDigits || name.compare (0, markerPrefix.size(), markerPrefix) != 0)
            return false;
        for (size_t i = markerPrefix.size(); i < name.size(); ++i)
            if (name[i] == 0 || std::strchr ("0123456789abcdef", name[i]) == nullptr)
                return false;
        return true;
    }

    bool linkedAt (int fd, const std::string& path)
    {
        struct stat opened {}, named {};
        return ::fstat (fd, &opened) == 0 && ::lstat (path.c_str(), &named) == 0
               && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    std::vector<std::string> folderEntries (const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir (folder.c_str()))
        {
            while (const dirent* entry = ::readdir (dir))
                names.emplace_back (entry->d_name);
            ::closedir (dir);
        }
        return names;
    }

    bool exists (const std::string& path)
    {
        struct stat status {};
        return ::lstat (path.c_str(), &status) == 0;
    }

    /** Removes what moves killed half way left: each marker no live move
        holds, after the info file of a name it stands for whose file never
        arrived. The info file goes first, so a clean-up cut short is finished
        by the next one. */
    void removeInterruptedMoves (const std::string& trash)
    {
        const auto files = trash + "/files";
        const auto info = trash + "/info";

        std::vector<Descriptor> held;
        std::set<std::string> stale;
        for (const auto& name : folderEntries (files))
        {
            // A trashed file of that name has its own info file.
            if (! isMarkerName (name) || exists (info + "/" + name + infoSuffix))
                continue;

            const auto path = files + "/" + name;
            Descriptor marker (::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (marker.get() < 0 || ::flock (marker.get(), LOCK_EX | LOCK_NB) != 0 || ! linkedAt (marker.get(), path))
                continue;

            stale.insert (name);
            held.push_back (std::move (marker));
        }

        if (stale.empty())
            return;

        for (const auto& entry : folderEntries (info))
        {
            if (entry.size() <= infoSuffix.size() || entry.compare (entry.size() - infoSuffix.size(), infoSuffix.size(), infoSuffix) != 0)
                continue;

            const auto trashName = entry.substr (0, entry.size() - infoSuffix.size());
            if (stale.count (markerName (trashName)) != 0 && ! exists (files + "/" + trashName))
                ::unlink ((info + "/" + entry).c_str());
        }

        for (const auto& name : stale)
            ::unlink ((files + "/" + name).c_str());
    }

    void removeInterruptedMovesOnce (const std::string& trash)
    {
        static std::mutex lock;
        static std::set<std::string> cleaned;

        const std::lock_guard<std::mutex> guard (lock);
        if (cleaned.insert (trash).second)
            removeInterruptedMoves (trash);
    }

    std::string deletionDate()
    {
        const std::time_t now = std::time (nullptr);
        std::tm local {};
        localtime_r (&now, &local);
        char text[32] = {};
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
        return text;
    }

    /** A name taken in the trash: its info file written, its marker locked. */
    struct Claim
    {
        std::string target, infoFile, marker;
        Descriptor markerFd;

        /** Gives the name back; the info file first, as the clean-up expects. */
        void release() const
        {
            ::unlink (infoFile.c_str());
            ::unlink (marker.c_str());
        }
    };

    enum class Attempt { claimed, taken, failed };

    Attempt tryClaim (const std::string& trash, const std::string& path, const std::string& name,
                      Claim& claim, juce::String& errorText)
    {
        const auto files = trash + "/files";
        claim.target = files + "/" + name;
        claim.infoFile = trash + "/info/" + name + infoSuffix;
        claim.marker = files + "/" + markerName (name);

        claim.markerFd = Descriptor (::open (claim.marker.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (claim.markerFd.get() < 0)
        {
            if (errno == EEXIST)
                return Attempt::taken;
            errorText = systemError ("Cannot write in the trash folder " + shownPath (files), errno);
            return Attempt::failed;
        }

        // A clean-up may have taken it for a leftover before the lock.
        if (::flock (claim.markerFd.get(), LOCK_EX) != 0 || ! linkedAt (claim.markerFd.get(), claim.marker))
            return Attempt::taken;

        const Descriptor info (::open (claim.infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (info.get() < 0)
        {
            const int error = errno;
            ::unlink (claim.marker.c_str());
            if (error == EEXIST)
                return Attempt::taken;
            errorText = systemError ("Cannot write in the trash folder " + shownPath (parentOf (claim.infoFile)), error);
            return Attempt::failed;
        }

        // A file without its info entry: leave it alone, try the next name.
        if (exists (claim.target))
        {
            claim.release();
            return Attempt::taken;
        }

        const auto contents = "[Trash Info]\nPath=" + Trash::encodePath (path) + "\nDeletionDate=" + deletionDate() + "\n";
        if (! FileCopy::writeAll (info.get(), contents.data(), contents.size()) || ::fsync (info.get()) != 0)
        {
            errorText = systemError ("Cannot write in the trash folder " + shownPath (parentOf (claim.infoFile)), errno);
            claim.release();
            return Attempt::failed;
        }
        return Attempt::claimed;
    }

    bool claimName (const std::string& trash, const std::string& path, Claim& claim, juce::String& errorText)
    {
        const auto name = nameOf (path);
        const auto longest = longestTrashName (trash + "/info");

        for (int number = 1; number < 10000; ++number)
        {
            switch (tryClaim (trash, path, candidateName (name, number, longest), claim, errorText))
            {
                case Attempt::claimed:  return true;
                case Attempt::failed:   return false;
                case Attempt::taken:    break;
            }
        }

        errorText = "No free name in the trash for " + shownPath (name);
        return false;
    }

    bool syncFolder (const std::string& folder)
    {
        const Descriptor fd (::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return fd.get() >= 0 && ::fsync (fd.get()) == 0;
    }

    /** Copies into the claim's marker, puts the copy in place and removes
        the original only when its path still holds the file that was copied. */
    bool moveByCopy (const std::string& path, const Claim& claim, juce::String& errorText)
    {
        const Descriptor source (::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (source.get() < 0)
        {
            errorText = systemError ("Cannot read " + shownPath (path), errno);
            return false;
        }

        int blocks = 0;
        const auto betweenBlocks = [&blocks]
        {
            if (blocks++ > 0 && Trash::copySeams().betweenBlocks != nullptr)
                Trash::copySeams().betweenBlocks();
            return false;
        };

        struct stat copied {};
        juce::String copyError;
        if (FileCopy::copyContents (source.get(), claim.markerFd.get(), betweenBlocks, copied, copyError) != FileCopy::Result::copied)
        {
            errorText = "Cannot copy " + shownPath (path) + " to the trash: " + copyError;
            return false;
        }

        // The copy must be on the disk before the original may go.
        if (::fsync (claim.markerFd.get()) != 0)
        {
            errorText = systemError ("Cannot copy " + shownPath (path) + " to the trash", errno);
            return false;
        }

        if (::renameat2 (AT_FDCWD, claim.marker.c_str(), AT_FDCWD, claim.target.c_str(), RENAME_NOREPLACE) != 0)
        {
            errorText = systemError ("Cannot put the copy of " + shownPath (path) + " in the trash", errno);
            return false;
        }

        syncFolder (parentOf (claim.target));

        if (! FileCopy::isStillAt (path, copied))
        {
            errorText = shownPath (path) + " changed while it was moved to the trash; it was kept as it is now";
            ::unlink (claim.target.c_str());
            return false;
        }

        if (::unlink (path.c_str()) != 0)
        {
            errorText = systemError ("Cannot remove " + shownPath (path), errno);
            ::unlink (claim.target.c_str());
            return false;
        }
        return true;
    }

    std::string homeTrash()
    {
        // Only an absolute XDG_DATA_HOME counts, as the base directory rules say.
        const char* dataHome = std::getenv ("XDG_DATA_HOME");
        if (dataHome != nullptr && dataHome[0] == '/')
            return std::string (dataHome) + "/Trash";

        const char* home = std::getenv ("HOME");
        const std::string base = home != nullptr && home[0] == '/'
                                     ? std::string (home)
                                     : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
        return base + "/.local/share/Trash";
    }
}

namespace Trash
{
    CopySeams& copySeams()
    {
        static CopySeams seams;
        return seams;
    }

    juce::File getHomeTrash()
    {
        const auto path = homeTrash();
        return juce::File (juce::String::fromUTF8 (path.data(), (int) path.size()));
    }

    std::string encodePath (const std::string& absolutePathBytes)
    {
        static const char* const hex = "0123456789ABCDEF";
        std::string encoded;
        for (const char byte : absolutePathBytes)
        {
            const auto c = (unsigned char) byte;
            if (std::isalnum (c) || std::strchr ("/-_.!~*'()", c) != nullptr)
                encoded += (char) c;
            else
                encoded += { '%', hex[c >> 4], hex[c & 15] };
        }
        return encoded;
    }

    Result moveToTrash (const juce::File& file, juce::String& errorText)
    {
        return moveToTrash (file.getFullPathName().toStdString(), errorText);
    }

    Result moveToTrash (const std::string& path, juce::String& errorText)
    {
        if (path.empty() || path[0] != '/')
        {
            errorText = shownPath (path) + " is not an absolute path";
            return Result::failed;
        }

        struct stat status {};
        if (::lstat (path.c_str(), &status) != 0)
        {
            if (errno == ENOENT)
                return Result::missing;
            errorText = systemError ("Cannot examine " + shownPath (path), errno);
            return Result::failed;
        }
        if (! S_ISREG (status.st_mode))
        {
            errorText = shownPath (path) + " is not a file";
            return Result::failed;
        }

        const auto trash = homeTrash();
        if (! makeTrashFolder (trash + "/files", errorText) || ! makeTrashFolder (trash + "/info", errorText))
            return Result::failed;

        removeInterruptedMovesOnce (trash);

        Claim claim;
        if (! claimName (trash, path, claim, errorText))
            return Result::failed;

        if (! copySeams().copyInsteadOfRename)
        {
            if (::renameat2 (AT_FDCWD, path.c_str(), AT_FDCWD, claim.target.c_str(), RENAME_NOREPLACE) == 0)
            {
                ::unlink (claim.marker.c_str());
                return Result::moved;
            }
            if (errno != EXDEV)
            {
                errorText = systemError ("Cannot move " + shownPath (path) + " to the trash", errno);
                claim.release();
                return Result::failed;
            }
        }

        if (! moveByCopy (path, claim, errorText))
        {
            claim.release();
            return Result::failed;
        }
        return Result::moved;
    }
}
