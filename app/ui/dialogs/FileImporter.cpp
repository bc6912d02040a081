/*
 * Runs an Importer on a worker thread behind a busy window, and holds the steps of an import that
 * talk to the user. The window links itself to the importer when built and unlinks only after its
 * thread has stopped. run hands the importer the file list, plus a callback that puts each file's
 * name in the status line. The ImportPrompts functions go around that run: the optional warning,
 * then the modal run, then one error box.
 */
#include "ui/dialogs/FileImporter.h"

#include "core/Settings.h"
#include "ui/dialogs/DialogKeys.h"

FileImporter::FileImporter (Importer& i)
    : juce::ThreadWithProgressWindow (TRANS("busy..."), false, true, -1, TRANS("Cancel")),
      importer (i)
{
    importer.setWorker (this);
}

FileImporter::~FileImporter()
{
    // Waits with no time limit for run to end, so the importer is unlinked only once no import is
    // using it.
    stopThread (-1);
    importer.setWorker (nullptr);
}

void FileImporter::setFiles (const juce::StringArray& paths)
{
    if (&paths != &files)
        files = paths;
}

void FileImporter::run()
{
    setProgress (-1.0);
    importer.importFiles (files, [this] (const juce::String& name)
    {
        setStatusMessage (TRANS("Importing") + " " + name);
    });
}

namespace ImportPrompts
{
void warnIfWanted()
{
    auto* settings = appSettings != nullptr ? appSettings->getUserSettings() : nullptr;

    if (settings == nullptr || ! settings->getBoolValue (SettingsKeys::showWarningOnImport, true))
        return;

    juce::AlertWindow warning (TRANS("Warning"),
                               TRANS("If you rename or move files after they have been added to the Library, Corvela will not be able to locate them."),
                               juce::MessageBoxIconType::NoIcon);
    warning.addButton (TRANS("OK"), 0, DialogKeys::okKey());
    warning.addButton (TRANS("Don't show again"), 1);

    if (warning.runModalLoop() == 1)
        settings->setValue (SettingsKeys::showWarningOnImport, juce::String());
}

bool runWithProgress (Importer& importer, const juce::StringArray& paths)
{
    FileImporter worker (importer);
    worker.setFiles (paths);
    return worker.runThread();
}

void showErrors (const juce::String& errorText)
{
    if (errorText.isEmpty())
        return;

    juce::NativeMessageBox::showMessageBox (juce::MessageBoxIconType::WarningIcon,
                                            TRANS("Error importing file."), errorText);
}
}
