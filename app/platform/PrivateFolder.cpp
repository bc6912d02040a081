/*
 * Opens a folder and keeps its descriptor, and reports the folder as ready only when the
 * descriptor names a directory owned by the given uid whose permission bits are exactly 0700.
 * Otherwise it is unsafe or unavailable, with a sentence for the user. forApplication tries the
 * session's runtime folder and falls back to forUserState. forUserState finds the home folder from
 * HOME or the password database and makes <home>/.cache/<appName>. Objects are move-only owners of
 * the descriptor: a move leaves the source at -1, so exactly one object closes it.
 */
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // An absolute HOME wins; otherwise the password entry for uid is used. The result is empty
    // when neither gives an absolute path.
    std::string homeFolder (uid_t uid)
    {
        if (const char* home = std::getenv ("HOME"); home != nullptr && home[0] == '/')
            return home;

        passwd entry {};
        passwd* found = nullptr;
        // The strings of the password entry must fit these 16384 bytes; when they do not,
        // getpwuid_r returns nonzero and the home folder reads as empty.
        std::vector<char> buffer (16384);
        if (::getpwuid_r (uid, &entry, buffer.data(), buffer.size(), &found) == 0
            && found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
            return found->pw_dir;
        return {};
    }

    std::string notPrivate (const std::string& path)
    {
        return "The folder " + path + " is not a folder of this user's own that only this user may enter.";
    }
}

PrivateFolder::PrivateFolder (std::string folderPath, Status s, std::string problemText, int fd)
    : path (std::move (folderPath)), status (s), problem (std::move (problemText)), descriptor (fd)
{
}

PrivateFolder::PrivateFolder (PrivateFolder&& other) noexcept
    : path (std::move (other.path)),
      status (other.status),
      problem (std::move (other.problem)),
      descriptor (std::exchange (other.descriptor, -1))
{
}

// The self-assignment check keeps this object from closing the very descriptor it is about to take
// back.
PrivateFolder& PrivateFolder::operator= (PrivateFolder&& other) noexcept
{
    if (this != &other)
    {
        if (descriptor >= 0)
            ::close (descriptor);
        path = std::move (other.path);
        status = other.status;
        problem = std::move (other.problem);
        descriptor = std::exchange (other.descriptor, -1);
    }
    return *this;
}

PrivateFolder::~PrivateFolder()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

PrivateFolder PrivateFolder::open (const std::string& path, uid_t uid, bool makeIfMissing)
{
    // EEXIST is not a failure: whatever already exists at the path goes through the same checks
    // below.
    if (makeIfMissing && ::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return { path, Status::unavailable, "The folder " + path + " could not be made.", -1 };

    // A link in the last place is refused rather than followed: whoever made
    // it chose where the files would go.
    const int fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        // Only these three errors mean the folder is simply unavailable; any other, such as ELOOP
        // for a link or ENOTDIR for a file, marks the path unsafe.
        if (errno == ENOENT || errno == EACCES || errno == EROFS)
            return { path, Status::unavailable, "The folder " + path + " could not be opened.", -1 };
        return { path, Status::unsafe, notPrivate (path), -1 };
    }

    struct stat status {};
    // Only the nine permission bits are compared: 0700 passes, while 0750 or 0500 is unsafe.
    if (::fstat (fd, &status) != 0 || ! S_ISDIR (status.st_mode)
        || status.st_uid != uid || (status.st_mode & 0777) != 0700)
    {
        ::close (fd);
        return { path, Status::unsafe, notPrivate (path), -1 };
    }

    // The descriptor now belongs to the returned object, which closes it.
    return { path, Status::ready, {}, fd };
}

PrivateFolder PrivateFolder::forApplication (const std::string& appName)
{
    const auto uid = ::getuid();

    // The runtime folder is made by the login session; used only as it should
    // be, since anything else there may be reached by other users.
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
    {
        // The runtime folder is never made here; it must already exist.
        auto folder = open (runtime, uid, false);
        // An unsafe or missing runtime folder is not reported; the home folder is used instead.
        if (folder.getStatus() == Status::ready)
            return folder;
    }

    return forUserState (appName);
}

PrivateFolder PrivateFolder::forUserState (const std::string& appName)
{
    const auto uid = ::getuid();
    const auto home = homeFolder (uid);
    if (home.empty())
        return { {}, Status::unavailable, "This user has no home folder.", -1 };

    // For HOME=/home/u and appName "corvela", the folder checked is /home/u/.cache/corvela.
    const auto cache = home + "/.cache";
    ::mkdir (cache.c_str(), 0700);   // the folder below is the one that must be private
    return open (cache + "/" + appName, uid, true);
}

std::string PrivateFolder::pathThroughDescriptor (const std::string& name) const
{
    // With descriptor 7 and name "x.socket" this gives "/proc/self/fd/7/x.socket", a path that is
    // meaningful only while the object is ready and holds that descriptor.
    return "/proc/self/fd/" + std::to_string (descriptor) + "/" + name;
}
