#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

/*  A hidden folder of the user's own (mode 0700) made inside a folder other
    users may write, to hold a file from its creation until it is renamed to
    its name in that folder. Another member of a shared folder can rename or
    replace the folder's entries at any moment; inside this folder he can do
    nothing, and the folder itself is reached only through its descriptor, so
    renaming it away or planting a link in its place changes nothing.

    A process may name a record folder: each staging folder is then written
    down there before it is made and struck off when it is gone, so that a
    later start removes what a killed one left (removeLeftovers). A record
    that cannot be written does not stop the staging.

    Threads: one object on one thread at a time; the record folder is set
    before any staging folder is made.
*/
class StagingFolder final
{
public:
    /** Makes a staging folder in the folder at parentPath and checks it on its
        descriptor; null and a reason (in English) when it cannot. */
    static std::unique_ptr<StagingFolder> makeIn (const std::string& parentPath, std::string& reason);

    /** Removes everything in the folder and the folder itself (when it is
        still the one that was made), then its record. */
    ~StagingFolder();

    /** The held folder it was made in, and the staging folder itself. */
    int getParentDescriptor() const   { return parent; }
    int getDescriptor() const         { return folder; }

    /** A path to name in the folder for this process, through the held
        descriptor (/proc/self/fd/<n>/name). */
    std::string pathFor (const std::string& name) const;

    /** The same path as another program started by this one reaches it
        (/proc/<our pid>/fd/<n>/name): the program must be given the name,
        and no other name leads into the folder safely. */
    std::string pathForChildren (const std::string& name) const;

    /** Renames name, which must still be the file described by written (same
        device and inode), to targetName in the parent folder, replacing what
        is there; then checks that targetName is that file. False with errno
        set (ESTALE when the name is another file) on failure. */
    bool moveOut (const std::string& name, const struct stat& written, const std::string& targetName);

    /** Where staging folders are recorded from now on; empty: nowhere. The
        folder is made (mode 0700) when missing. */
    static void setRecordFolder (const std::string& path);

    /** Removes the staging folders recorded in recordFolder whose recorder is
        no longer running, and their records. Only a folder with a staging
        folder's name, owned by this user with mode 0700 and not a link, is
        emptied and removed. Returns how many were removed. */
    static int removeLeftovers (const std::string& recordFolder);

    /** The hidden name every staging folder starts with. */
    static constexpr const char* namePrefix = ".corvela-staging-";

private:
    StagingFolder() = default;
    void removeContents();

    int parent = -1, folder = -1;
    std::string name, parentPath, recordPath;

    StagingFolder (const StagingFolder&) = delete;
    StagingFolder& operator= (const StagingFolder&) = delete;
};
