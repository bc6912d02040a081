#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/*  Moves files to the user's trash as the freedesktop.org Trash layout has
    it, so that the desktop's file manager lists them and can put them back:
    the file goes to "files/<name>" of the home trash ($XDG_DATA_HOME/Trash,
    by default ~/.local/share/Trash) and "info/<name>.trashinfo" records where
    it came from and when it was deleted.

    Names are bytes, as Linux keeps them (they need not be UTF-8). A name
    already in the trash gives "name(2).ext", "name(3).ext" and so on; a name
    too long for its info file's name gets a shorter stem, keeping the
    extension. The info file is made first (exclusively), so two deletions
    never claim one name.

    On the same file system the file is renamed, never over another.
    Elsewhere it is copied (with its permissions and modification time) and
    the original is removed only when its path still holds the very file
    that was copied; a file saved over it meanwhile is kept and the copy is
    dropped. A failure leaves the original where it was and nothing in the
    trash.

    While a move runs it holds a locked marker "files/.corvela-partial-<hash
    of the name>", which is also where a copy is written. A move killed half
    way leaves that marker (and perhaps its info file); the first move into a
    trash in each run of the program removes such leftovers, recognised by
    their unlocked marker, before it moves anything. Any thread.
*/
namespace Trash
{
    enum class Result
    {
        moved,      // the file is in the trash
        missing,    // there was no file to move
        failed      // the file stays where it was; errorText says why
    };

    /** Moves a regular file to the trash. */
    Result moveToTrash (const juce::File& file, juce::String& errorText);

    /** The same for an absolute path given as the file system's bytes. */
    Result moveToTrash (const std::string& pathBytes, juce::String& errorText);

    /** The home trash folder (it may not exist yet). */
    juce::File getHomeTrash();

    /** The path as a .trashinfo file records it: percent-encoded byte for
        byte, '/' kept. */
    std::string encodePath (const std::string& absolutePathBytes);

    /** For tests: a copy where a rename would do (the road a move across
        file systems takes) and a call between the copy's blocks. Change only
        while no move runs. */
    struct CopySeams
    {
        bool copyInsteadOfRename = false;
        std::function<void()> betweenBlocks;
    };

    CopySeams& copySeams();
}
