#pragma once

#include "library/Asset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/*  What the application's commands share with the main content that performs
    them, kept apart so each piece can be checked on its own: the command table
    and its enabling, the manual, the dialogs, renaming and the save's choice
    of file. Message thread.
*/

/** The live state that decides which commands are enabled and ticked. */
struct CommandState
{
    bool editorShown = false;
    int mediaType = 0;           // the current player's (MediaType)
    int browserMode = 1;         // BrowserMode
    bool anyTileSelected = false;
    bool kioskMode = false;      // the desktop has a kiosk-mode component
};

namespace AppCommands
{
    /** The nine commands, in menu order. */
    void getAll (juce::Array<juce::CommandID>& commands);

    /** Names, description, category, key and flags of one of the nine
        commands for the state; false (info untouched) for other ids. */
    bool describe (juce::CommandID id, juce::ApplicationCommandInfo& info, const CommandState& state,
                   const juce::String& applicationName);

    /** Opens the operation manual of the language setting with the desktop's
        viewer; false when there is no manual (nothing is shown then). */
    bool openManual();

    /** Shows a dialog that deletes itself (and the content) when closed. */
    void launchDialog (const juce::String& title, juce::Component* content, int width, int height);

    /** The rename window: the item's name in a text field; the new text, or
        nothing when cancelled. */
    std::optional<juce::String> askForName (const juce::String& title, const juce::String& currentName);

    enum class RenameOutcome { unchanged, renamed, failed };

    /** Records a changed library (saves it); false with why when it cannot. */
    using LibraryRecorder = std::function<bool (juce::String& why)>;

    /** Renames an album (its name only) or a file item (its media file in its
        folder, keeping the extension and never replacing another file, then
        its name), then has record save the library. A rename the library
        cannot record is undone (the file gets its old name back), so the
        library never names a file that is not there; failed, with errorText
        naming the file and the cause. An empty or unchanged name changes
        nothing. */
    RenameOutcome renameAsset (Asset& item, bool isAlbum, const juce::String& newName, juce::String& errorText,
                               const LibraryRecorder& record = {});

    /** The save chooser's first proposal: the open file's name with ".wav" or
        ".mov", in folder, with a bracketed number when that name is taken. */
    juce::File proposedSaveFile (const juce::File& openFile, bool asWav, const juce::File& folder);

    /** Whether saving to destination would write over the open file: the same
        file by device and inode, whatever the spelling of its path. */
    bool isFileInUse (const juce::File& openFile, const juce::File& destination);
}
