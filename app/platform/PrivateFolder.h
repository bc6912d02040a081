#pragma once

#include <sys/types.h>

#include <string>

/*  A folder that only one user may enter, for files no other user may take,
    reach or replace (the single-instance channel's socket and lock).

    The folder is held open: its owner and mode are checked on the descriptor,
    and the files in it are reached through the descriptor, so the folder that
    was checked is the folder that is used, whatever happens to its path.

    Threads: one object on one thread at a time.
*/
class PrivateFolder final
{
public:
    enum class Status
    {
        ready,         // a folder of the user's own that nobody else may enter
        unsafe,        // it exists, but is not the user's, not closed to others or not a folder
        unavailable    // it is missing and could not be made
    };

    /** The user's runtime folder ($XDG_RUNTIME_DIR) when it passes the check;
        otherwise forUserState's folder. */
    static PrivateFolder forApplication (const std::string& appName);

    /** <home>/.cache/<appName>, made with mode 0700 when missing: the same
        folder whatever the session set up, for what must be one per user. */
    static PrivateFolder forUserState (const std::string& appName);

    /** The folder at path, made with mode 0700 first when missing and
        makeIfMissing; ready only when it is a folder (not a link to one)
        owned by uid with mode 0700. */
    static PrivateFolder open (const std::string& path, uid_t uid, bool makeIfMissing);

    /** No folder: unavailable. */
    PrivateFolder() = default;
    PrivateFolder (PrivateFolder&&) noexcept;
    PrivateFolder& operator= (PrivateFolder&&) noexcept;
    ~PrivateFolder();

    Status getStatus() const                 { return status; }
    const std::string& getPath() const       { return path; }

    /** Why the folder is not ready, in words for the user; empty when ready. */
    const std::string& getProblem() const    { return problem; }

    /** The open folder; -1 unless ready. */
    int getDescriptor() const                { return descriptor; }

    /** A path to name inside the folder that goes through the held descriptor
        (/proc/self/fd/<n>/name): short enough for a socket address, however
        long the folder's own path is. */
    std::string pathThroughDescriptor (const std::string& name) const;

private:
    PrivateFolder (std::string folderPath, Status, std::string problemText, int fd);

    std::string path;
    Status status = Status::unavailable;
    std::string problem;
    int descriptor = -1;

    PrivateFolder (const PrivateFolder&) = delete;
    PrivateFolder& operator= (const PrivateFolder&) = delete;
};
