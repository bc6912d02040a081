#include "platform/Trash.h"

#include "platform/FileCopy.h"
#include "platform/FolderEntries.h"

#include <algorithm>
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

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const std::string infoSuffix = ".trashinfo";
    const std::string markerPrefix = ".corvela-partial-";
    const std::string copiedPrefix = ".corvela-copied-";
    const std::string asidePrefix = ".corvela-trashing-";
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

    /** A copy in files/ is marked by its name as one of a move in progress:
        while it is written, then once it is whole on the disk. */
    enum class Mark { none, partial, copied };

    /** The 16 hex digits that tie a trash name to its marker and to the
        original's private name: fixed length, whatever the name. */
    std::string markHash (const std::string& trashName)
    {
        std::uint64_t hash = 14695981039346656037ull;    // FNV-1a
        for (const char c : trashName)
            hash = (hash ^ (unsigned char) c) * 1099511628211ull;

        char digits[markerHashDigits + 1] = {};
        std::snprintf (digits, sizeof (digits), "%016llx", (unsigned long long) hash);
        return digits;
    }

    std::string markerName (Mark mark, const std::string& trashName)
    {
        return (mark == Mark::copied ? copiedPrefix : markerPrefix) + markHash (trashName);
    }

    bool isHashOfLength (const std::string& name, size_t from)
    {
        if (name.size() != from + markerHashDigits)
            return false;
        for (size_t i = from; i < name.size(); ++i)
            if (name[i] == 0 || std::strchr ("0123456789abcdef", name[i]) == nullptr)
                return false;
        return true;
    }

    Mark markOf (const std::string& name)
    {
        for (const auto mark : { Mark::partial, Mark::copied })
        {
            const auto& prefix = mark == Mark::copied ? copiedPrefix : markerPrefix;
            if (name.compare (0, prefix.size(), prefix) == 0 && isHashOfLength (name, prefix.size()))
                return mark;
        }
        return Mark::none;
    }

    /** Where the original waits, in its own folder, between its check and
        its removal: a name the next start finds from the info file. */
    std::string asidePath (const std::string& originalPath, const std::string& hash)
    {
        return parentOf (originalPath) + "/" + asidePrefix + hash;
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
        for (auto& entry : FolderEntries::list (folder))
            names.push_back (std::move (entry.name));
        return names;
    }

    bool exists (const std::string& path)
    {
        struct stat status {};
        return ::lstat (path.c_str(), &status) == 0;
    }

    bool syncFolder (const std::string& folder)
    {
        const Descriptor fd (::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return fd.get() >= 0 && ::fsync (fd.get()) == 0;
    }

    bool renameNoReplace (const std::string& from, const std::string& to)
    {
        return ::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
    }

    /** Whether the file at path has the copy's size and modification time
        (the copy was given the original's): after a kill, the one sign left
        that a name still holds the file that was copied. */
    bool looksLikeCopy (const std::string& path, const struct stat& copy)
    {
        struct stat status {};
        return ::lstat (path.c_str(), &status) == 0 && S_ISREG (status.st_mode) && status.st_size == copy.st_size
               && status.st_mtim.tv_sec == copy.st_mtim.tv_sec && status.st_mtim.tv_nsec == copy.st_mtim.tv_nsec;
    }

    int hexValue (char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    /** The original's path an info file records; empty when it holds none. */
    std::string recordedPath (const std::string& infoFile)
    {
        std::string text;
        {
            const Descriptor fd (::open (infoFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            char buffer[4096];
            for (ssize_t got; fd.get() >= 0 && text.size() < 65536 && (got = ::read (fd.get(), buffer, sizeof (buffer))) > 0;)
                text.append (buffer, (size_t) got);
        }

        const std::string key = "\nPath=";
        const auto at = text.find (key);
        if (at == std::string::npos)
            return {};

        std::string path;
        for (size_t i = at + key.size(); i < text.size() && text[i] != '\n'; ++i)
        {
            const int high = text[i] == '%' && i + 2 < text.size() ? hexValue (text[i + 1]) : -1;
            const int low = high >= 0 ? hexValue (text[i + 2]) : -1;
            if (text[i] == '%' && (high < 0 || low < 0))
                return {};
            path += text[i] == '%' ? (char) (high * 16 + low) : text[i];
            i += text[i] == '%' ? 2 : 0;
        }
        return path.size() > 1 && path[0] == '/' && path.find ('\0') == std::string::npos ? path : std::string();
    }

    /** A marker no live move holds, with what it stands for. */
    struct Leftover
    {
        std::string marker, hash, trashName;
        Mark mark = Mark::none;
        Descriptor fd;
    };

    /** Gives the name back: the info file first, so a clean-up cut short
        leaves a marker without info, which the next one simply removes. */
    void undo (const std::string& trash, const Leftover& leftover)
    {
        if (! leftover.trashName.empty())
            ::unlink ((trash + "/info/" + leftover.trashName + infoSuffix).c_str());
        ::unlink (leftover.marker.c_str());
    }

    /** A whole copy whose original is gone becomes its trash entry. */
    bool finish (const std::string& trash, const Leftover& leftover)
    {
        const auto files = trash + "/files";
        if (! renameNoReplace (leftover.marker, files + "/" + leftover.trashName))
            return false;
        syncFolder (files);
        return true;
    }

    /** Settles a whole copy by where its original is: set aside, still in
        place, or gone. */
    void settleCopied (const std::string& trash, const Leftover& leftover)
    {
        struct stat copy {};
        const auto original = recordedPath (trash + "/info/" + leftover.trashName + infoSuffix);
        if (original.empty() || ::fstat (leftover.fd.get(), &copy) != 0)
            return;     // nothing tells where it came from: kept for the user

        const auto aside = asidePath (original, leftover.hash);
        if (exists (aside))
        {
            // Killed between setting the original aside and removing it: it
            // goes back, unless a newer file took its name meanwhile.
            if (renameNoReplace (aside, original))
                return undo (trash, leftover);
            if (looksLikeCopy (aside, copy) && finish (trash, leftover))
                ::unlink (aside.c_str());
            else
                undo (trash, leftover);
            return;
        }

        if (looksLikeCopy (original, copy))
            undo (trash, leftover);      // the original never went
        else
            finish (trash, leftover);    // it went, or a newer file has its name
    }

    /** Finishes or undoes what moves killed half way left: each marker no
        live move holds. A copy still being written is removed with its info
        file; a whole one becomes its trash entry when the original is gone,
        and is removed when the original is still there. */
    void finishInterruptedMovesIn (const std::string& trash)
    {
        const auto files = trash + "/files";
        const auto info = trash + "/info";

        std::vector<Leftover> leftovers;
        for (const auto& name : folderEntries (files))
        {
            // A trashed file of that name has its own info file.
            const auto mark = markOf (name);
            if (mark == Mark::none || exists (info + "/" + name + infoSuffix))
                continue;

            Leftover leftover;
            leftover.marker = files + "/" + name;
            leftover.hash = name.substr (name.size() - markerHashDigits);
            leftover.mark = mark;
            leftover.fd = Descriptor (::open (leftover.marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (leftover.fd.get() < 0 || ::flock (leftover.fd.get(), LOCK_EX | LOCK_NB) != 0 || ! linkedAt (leftover.fd.get(), leftover.marker))
                continue;

            leftovers.push_back (std::move (leftover));
        }

        if (leftovers.empty())
            return;

        for (const auto& entry : folderEntries (info))
        {
            if (entry.size() <= infoSuffix.size() || entry.compare (entry.size() - infoSuffix.size(), infoSuffix.size(), infoSuffix) != 0)
                continue;

            const auto trashName = entry.substr (0, entry.size() - infoSuffix.size());
            if (exists (files + "/" + trashName))
                continue;

            // A marker being written beside a whole copy of the same name is
            // a claim that lost the race for it: the info file is the copy's.
            const auto hash = markHash (trashName);
            const bool wholeCopyLeft = std::any_of (leftovers.begin(), leftovers.end(), [&hash] (const Leftover& l)
            {
                return l.hash == hash && l.mark == Mark::copied;
            });
            for (auto& leftover : leftovers)
                if (leftover.hash == hash && (leftover.mark == Mark::copied || ! wholeCopyLeft))
                    leftover.trashName = trashName;
        }

        for (const auto& leftover : leftovers)
        {
            if (leftover.mark == Mark::copied && ! leftover.trashName.empty())
                settleCopied (trash, leftover);
            else
                undo (trash, leftover);
        }
    }

    std::mutex& sweepLock()
    {
        static std::mutex lock;
        return lock;
    }

    /** The trashes swept in this run of the program. */
    std::set<std::string>& sweptTrashes()
    {
        static std::set<std::string> swept;
        return swept;
    }

    void finishInterruptedMovesOnce (const std::string& trash)
    {
        const std::lock_guard<std::mutex> guard (sweepLock());
        if (sweptTrashes().insert (trash).second)
            finishInterruptedMovesIn (trash);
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
        std::string target, infoFile, marker, hash;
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
        claim.marker = files + "/" + markerName (Mark::partial, name);
        claim.hash = markHash (name);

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

        // A whole copy of a killed move under this name waits for the next
        // clean-up: the name is not free.
        if (exists (files + "/" + markerName (Mark::copied, name)))
        {
            ::unlink (claim.marker.c_str());
            return Attempt::taken;
        }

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

    void passed (Trash::CopyStep step)
    {
        if (Trash::copySeams().afterStep != nullptr)
            Trash::copySeams().afterStep (step);
    }

    /** What a move by copy came to. */
    enum class CopyMove
    {
        moved,
        cancelled,      // the original stays; the claim is to be released
        failed,         // the same, with errorText
        copyLeft        // the original is gone but its copy is not in place:
                        // it stays marked, with its info, for the next clean-up
    };

    /** Copies the original into the claim's marker and, once the copy is on
        the disk, marks it whole. */
    CopyMove writeCopy (const std::string& path, Claim& claim, const std::function<bool()>& shouldStop,
                        struct stat& copied, juce::String& errorText)
    {
        const Descriptor source (::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (source.get() < 0)
        {
            errorText = systemError ("Cannot read " + shownPath (path), errno);
            return CopyMove::failed;
        }

        int blocks = 0;
        const auto betweenBlocks = [&blocks, &shouldStop]
        {
            if (blocks++ > 0 && Trash::copySeams().betweenBlocks != nullptr)
                Trash::copySeams().betweenBlocks();
            return shouldStop != nullptr && shouldStop();
        };

        juce::String copyError;
        switch (FileCopy::copyContents (source.get(), claim.markerFd.get(), betweenBlocks, copied, copyError))
        {
            case FileCopy::Result::copied:      break;
            case FileCopy::Result::cancelled:   return CopyMove::cancelled;
            case FileCopy::Result::failed:
                errorText = "Cannot copy " + shownPath (path) + " to the trash: " + copyError;
                return CopyMove::failed;
        }

        const auto copiedMarker = parentOf (claim.target) + "/" + copiedPrefix + claim.hash;
        if (::fsync (claim.markerFd.get()) != 0 || ! renameNoReplace (claim.marker, copiedMarker))
        {
            errorText = systemError ("Cannot copy " + shownPath (path) + " to the trash", errno);
            return CopyMove::failed;
        }
        claim.marker = copiedMarker;
        syncFolder (parentOf (claim.target));
        return CopyMove::moved;
    }

    /** Renames the original to its private name in its own folder, where
        nobody saves over it, and checks that the name holds the file that
        was copied; one that is not goes back. */
    bool setOriginalAside (const std::string& path, const std::string& aside, const struct stat& copied,
                           juce::String& errorText)
    {
        if (! renameNoReplace (path, aside))
        {
            const int error = errno;
            errorText = error == ENOENT ? shownPath (path) + " was removed while it was moved to the trash"
                                        : systemError ("Cannot remove " + shownPath (path), error);
            return false;
        }

        if (FileCopy::isStillAt (aside, copied))
            return true;

        errorText = shownPath (path) + " changed while it was moved to the trash; it was kept as it is now";
        if (! renameNoReplace (aside, path))
            errorText = shownPath (path) + " changed while it was moved to the trash; the changed file was kept as "
                        + shownPath (aside);
        return false;
    }

    /** Copies into the claim's marker, sets the original aside, removes it
        and only then gives the copy its trash name: until the original is
        gone, the copy is no trash entry, and a kill at any point leaves what
        the next clean-up settles. */
    CopyMove moveByCopy (const std::string& path, Claim& claim, const std::function<bool()>& shouldStop,
                         juce::String& errorText)
    {
        struct stat copied {};
        if (const auto written = writeCopy (path, claim, shouldStop, copied, errorText); written != CopyMove::moved)
            return written;
        passed (Trash::CopyStep::copyWritten);

        const auto aside = asidePath (path, claim.hash);
        if (! setOriginalAside (path, aside, copied, errorText))
            return CopyMove::failed;
        passed (Trash::CopyStep::originalSetAside);

        if (::unlink (aside.c_str()) != 0)
        {
            errorText = systemError ("Cannot remove " + shownPath (path), errno);
            renameNoReplace (aside, path);
            return CopyMove::failed;
        }
        syncFolder (parentOf (path));
        passed (Trash::CopyStep::originalRemoved);

        if (! renameNoReplace (claim.marker, claim.target))
        {
            errorText = systemError ("Cannot put the copy of " + shownPath (path) + " in the trash", errno);
            return CopyMove::copyLeft;
        }
        syncFolder (parentOf (claim.target));
        return CopyMove::moved;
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

    Result moveToTrash (const juce::File& file, juce::String& errorText, const std::function<bool()>& shouldStop)
    {
        return moveToTrash (file.getFullPathName().toStdString(), errorText, shouldStop);
    }

    Result moveToTrash (const std::string& path, juce::String& errorText, const std::function<bool()>& shouldStop)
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

        finishInterruptedMovesOnce (trash);

        Claim claim;
        if (! claimName (trash, path, claim, errorText))
            return Result::failed;

        if (! copySeams().copyInsteadOfRename)
        {
            if (renameNoReplace (path, claim.target))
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

        switch (moveByCopy (path, claim, shouldStop, errorText))
        {
            case CopyMove::moved:       return Result::moved;
            case CopyMove::copyLeft:    return Result::failed;
            case CopyMove::cancelled:   claim.release(); return Result::cancelled;
            case CopyMove::failed:      claim.release(); return Result::failed;
        }
        return Result::failed;
    }

    void finishInterruptedMoves()
    {
        const auto trash = homeTrash();
        if (! isFolder (trash + "/files") || ! isFolder (trash + "/info"))
            return;

        const std::lock_guard<std::mutex> guard (sweepLock());
        sweptTrashes().insert (trash);
        finishInterruptedMovesIn (trash);
    }
}
