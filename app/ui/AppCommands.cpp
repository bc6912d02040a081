/*
 * Holds the pieces the main content's commands use. One part builds the command table and decides
 * each command's enabling from a CommandState snapshot. Another opens the manual for the language
 * setting through the desktop. Others show dialogs. Renaming changes the disk first, then has the
 * library saved, and puts the old name back when that save fails. The last pieces choose and check
 * a save destination. No state is kept between calls.
 */
#include "ui/AppCommands.h"
#include "platform/FileNames.h"

#include "core/InstallPaths.h"
#include "core/Settings.h"
#include "engine/MediaInfo.h"
#include "library/FileAsset.h"
#include "platform/DesktopOpen.h"
#include "platform/SafeFiles.h"
#include "ui/CommandIDs.h"
#include "ui/browser/BrowserMode.h"
#include "ui/dialogs/DialogKeys.h"
#include "ui/dialogs/ModalPanel.h"

namespace AppCommands
{
void getAll (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ CommandIDs::toggleFullscreen, CommandIDs::showAbout, CommandIDs::showPreferences,
                         CommandIDs::showHelp, CommandIDs::showProperties, CommandIDs::setPosterFrame,
                         CommandIDs::rename, CommandIDs::exportSnapshot, CommandIDs::save });
}

bool describe (juce::CommandID id, juce::ApplicationCommandInfo& info, const CommandState& state,
               const juce::String& applicationName)
{
    const juce::String category ("General");
    // The poster frame and snapshot commands need a video in the player; other media types leave
    // them disabled.
    const bool video = state.mediaType == MediaType::video;

    switch (id)
    {
        case CommandIDs::toggleFullscreen:
            info.setInfo (TRANS("Fullscreen"), "Full screen toggle", category, 0);
            // The tick follows the kiosk-mode state, so the menu shows whether full screen is on.
            info.setTicked (state.kioskMode);
            info.addDefaultKeypress (juce::KeyPress::F11Key, juce::ModifierKeys::noModifiers);
            return true;

        case CommandIDs::showAbout:
            info.setInfo (TRANS("About"), "Shows about box", category, 0);
            return true;

        case CommandIDs::showPreferences:
            info.setInfo (TRANS("Preferences..."), "Shows the settings window", category, 0);
            info.addDefaultKeypress ('/', juce::ModifierKeys::commandModifier);
            return true;

        case CommandIDs::showHelp:
            info.setInfo (applicationName + " " + TRANS("Help"), "Shows help docs", category, 0);
            // Shift and '/' arrives as '?' on this platform.
            info.addDefaultKeypress ('?', juce::ModifierKeys::shiftModifier);
            return true;

        case CommandIDs::showProperties:
            info.setInfo (TRANS("Properties"), "Shows the file properties", category, 0);
            info.setActive (state.editorShown);
            info.addDefaultKeypress ('i', juce::ModifierKeys::commandModifier);
            return true;

        case CommandIDs::setPosterFrame:
            info.setInfo (TRANS("Set Posterframe"), "Assigns the current frame as the file display icon", category, 0);
            // A poster frame needs an open video and a browser that is not showing a camera.
            info.setActive (state.editorShown && video && state.browserMode != BrowserMode::camera);
            return true;

        case CommandIDs::rename:
            info.setInfo (TRANS("Rename"), "Allows renaming files or albums", category, 0);
            // Renaming works on browser tiles, so it is off while the editor covers them.
            info.setActive (! state.editorShown && state.anyTileSelected);
            return true;

        case CommandIDs::exportSnapshot:
            info.setInfo (TRANS("Export Snapshot"), "Exports the current frame as an image", category, 0);
            info.setActive (state.editorShown && video);
            return true;

        case CommandIDs::save:
            info.setInfo (TRANS("Save"), "Saves the current file trimming and printing any fx present", category, 0);
            info.setActive (state.editorShown);
            return true;

        default:
            return false;
    }
}

bool openManual()
{
    // When either the settings object or its user settings are missing, the language falls back to
    // "en" without reading anything.
    auto* settings = appSettings != nullptr ? appSettings->getUserSettings() : nullptr;
    const auto language = settings != nullptr ? settings->getValue (SettingsKeys::language, "en") : juce::String ("en");
    const auto path = FileNames::textFromBytes (getManualPath (language.toStdString()));

    // A relative path or a file that is not there is refused before the desktop is asked, so false
    // always means nothing was opened.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return false;

    return DesktopOpen::openFile (juce::File (path));
}

void launchDialog (const juce::String& title, juce::Component* content, int width, int height)
{
    juce::DialogWindow::LaunchOptions options;
    ModalPanel::setUp (options, title, content, width, height);
    options.launchAsync();
}

std::optional<juce::String> askForName (const juce::String& title, const juce::String& currentName)
{
    juce::AlertWindow window (title, {}, juce::MessageBoxIconType::NoIcon);
    window.addTextEditor ("AssetName", currentName, {});
    window.addButton (TRANS("OK"), 1, DialogKeys::okKey());
    window.addButton (TRANS("Cancel"), 0, DialogKeys::cancelKey());

    // The OK button returns 1 and Cancel returns 0; any other way of closing the window also
    // counts as cancelled.
    if (window.runModalLoop() != 1)
        return std::nullopt;

    return window.getTextEditorContents ("AssetName");
}

RenameOutcome renameAsset (Asset& item, bool isAlbum, const juce::String& newName, juce::String& errorText,
                           const LibraryRecorder& record)
{
    if (newName.isEmpty() || newName == item.getName())
        return RenameOutcome::unchanged;

    const auto oldName = item.getName();
    // An item that is neither an album nor a FileAsset cannot be renamed and is left as it was.
    auto* fileItem = isAlbum ? nullptr : dynamic_cast<FileAsset*> (&item);

    if (! isAlbum && fileItem == nullptr)
        return RenameOutcome::unchanged;

    // The old file is captured before the rename so that the disk change can be undone if the
    // library cannot record it.
    const auto oldFile = isAlbum ? juce::File() : fileItem->getFile();

    if (isAlbum)
    {
        item.setName (newName);
    }
    else
    {
        // A copy, because rename writes back the name the file really got.
        auto used = newName;
        if (! fileItem->rename (used, &errorText))
            return RenameOutcome::failed;

        // The name the file got: with its extension, and a bracketed number
        // when the wanted one was taken.
        item.setName (used);
    }

    juce::String why;
    // With no recorder the rename counts as recorded at once.
    if (record == nullptr || record (why))
        return RenameOutcome::renamed;

    // The library file still holds the old name: so must the disk.
    if (isAlbum)
    {
        item.setName (oldName);
        errorText = why;
        return RenameOutcome::failed;
    }

    const auto newFile = fileItem->getFile();
    juce::String undoError;
    // When both paths reach one file, the old path already names an existing entry, which a move
    // that does not replace would run into; that case goes through renameSameFile.
    const bool undone = SafeFiles::isSameFile (newFile, oldFile) ? SafeFiles::renameSameFile (newFile, oldFile, undoError)
                                                                : SafeFiles::moveWithoutReplacing (newFile, oldFile, undoError);
    if (undone)
    {
        fileItem->setFile (oldFile);
        item.setName (oldName);
        errorText = TRANS ("Could not rename the file:") + "\n" + FileNames::displayPath (oldFile) + "\n" + why;
    }
    else
    {
        // Here both the save and the undo failed: the file and the item keep the new name, and the
        // message gives both causes.
        errorText = TRANS ("The file was renamed, but the library could not record it:") + "\n"
                    + FileNames::displayPath (newFile) + "\n" + why + "\n" + undoError;
    }

    return RenameOutcome::failed;
}

juce::File proposedSaveFile (const juce::File& openFile, bool asWav, const juce::File& folder)
{
    // For example, an open "clip.mp4" saved as a movie proposes "clip.mov" in folder, or that name
    // with a bracketed number when it is taken.
    return FileNames::firstFreeChild (folder, FileNames::stemOf (openFile) + (asWav ? ".wav" : ".mov"));
}

bool isFileInUse (const juce::File& openFile, const juce::File& destination)
{
    return SafeFiles::isSameFile (openFile, destination);
}
}
