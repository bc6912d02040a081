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
    Elsewhere it is copied (with its permissions and modification time);
    then the original is renamed to a private name in its own folder
    (".corvela-trashing-<hash of the trash name>"), that name is checked to
    hold the very file that was copied, and only then removed. A newer file
    saved under the original's name before it was set aside goes back to that
    name and the copy is dropped; one saved there afterwards is simply kept. A failure or a stop
    leaves the original where it was and nothing in the trash, with one
    exception: a copy that cannot take its trash name once the original is
    gone stays marked, with its info file, for the next start to finish.

    While a move runs it holds a locked marker, which is also where the copy
    is written: "files/.corvela-partial-<hash>" while it is written,
    "files/.corvela-copied-<hash>" once it is whole on the disk. The copy
    takes its trash name only after the original is gone. A move killed at
    any point leaves an unlocked marker (and perhaps its info file and the
    set-aside original), which finishInterruptedMoves settles: the program
    calls it at start-up, and the first move into a trash in each run does
    so too before it moves anything. Any thread.
*/
namespace Trash
{
    enum class Result
    {
        moved,      // the file is in the trash
        missing,    // there was no file to move
        failed,     // the file stays where it was; errorText says why
        cancelled   // shouldStop said yes during the copy: the file stays where it was
    };

    /** Moves a regular file to the trash. shouldStop (may be empty) is asked
        between the blocks of a copy across file systems; yes ends the move,
        with nothing left in the trash. */
    Result moveToTrash (const juce::File& file, juce::String& errorText,
                        const std::function<bool()>& shouldStop = {});

    /** The same for an absolute path given as the file system's bytes. */
    Result moveToTrash (const std::string& pathBytes, juce::String& errorText,
                        const std::function<bool()>& shouldStop = {});

    /** Settles what moves killed half way left in the home trash: a copy
        being written is removed with its info file; a whole copy becomes its
        trash entry when its original is gone (a newer file saved under the
        original's name does not count as the original) and is removed with
        its info file when the original is still there; an original set aside
        goes back to its name. Touches no marker a live move holds. */
    void finishInterruptedMoves();

    /** The home trash folder (it may not exist yet). */
    juce::File getHomeTrash();

    /** The path as a .trashinfo file records it: percent-encoded byte for
        byte, '/' kept. */
    std::string encodePath (const std::string& absolutePathBytes);

    /** The points a move by copy passes once its copy is whole. */
    enum class CopyStep
    {
        copyWritten,        // the copy is on the disk under its marked name
        originalSetAside,   // the original is checked under its private name, about to go
        originalRemoved     // the original is gone; the copy is not yet in files/
    };

    /** For tests: a copy where a rename would do (the road a move across
        file systems takes), a call between the copy's blocks and a call after
        each step. Change only while no move runs. */
    struct CopySeams
    {
        bool copyInsteadOfRename = false;
        std::function<void()> betweenBlocks;
        std::function<void (CopyStep)> afterStep;
    };

    CopySeams& copySeams();
}
