#pragma once

#include <juce_core/juce_core.h>

/*  Moves files to the user's trash as the freedesktop.org Trash layout has
    it, so that the desktop's file manager lists them and can put them back:
    the file goes to "files/<name>" of the home trash ($XDG_DATA_HOME/Trash,
    by default ~/.local/share/Trash) and "info/<name>.trashinfo" records where
    it came from and when it was deleted.

    A name already in the trash gives "name(2).ext", "name(3).ext" and so on;
    the info file is made first (exclusively), so two deletions never claim
    one name. On the same file system the file is renamed, never over another;
    elsewhere it is copied (checked, complete or not at all) and only then
    removed. A failure leaves the original where it was and nothing in the
    trash. Any thread.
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

    /** The home trash folder (it may not exist yet). */
    juce::File getHomeTrash();

    /** The path as a .trashinfo file records it: percent-encoded, '/' kept. */
    juce::String encodePath (const juce::String& absolutePath);
}
