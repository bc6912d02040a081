#pragma once

#include "library/Importer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The busy window of an import: runs the importer on its "Importer" thread
    and shows the name of the file being imported, with a Cancel button.

    Cancel asks the thread to stop and waits for it: the importer ends its
    copy or render at the next block and removes what it had half made. The
    thread is never killed (a killed thread leaves locks held and files
    half-written). Message thread, except run.
*/
class FileImporter final : public juce::ThreadWithProgressWindow
{
public:
    explicit FileImporter (Importer& importer);
    ~FileImporter() override;

    /** The full paths to import, in order. */
    void setFiles (const juce::StringArray& paths);

    void run() override;

private:
    Importer& importer;
    juce::StringArray files;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileImporter)
};

/*  The steps of an import that talk to the user. Message thread. */
namespace ImportPrompts
{
    /** Unless the user turned it off: the warning that files moved or renamed
        after import are lost to the library, with "Don't show again". */
    void warnIfWanted();

    /** Imports the paths under the busy window; false when cancelled. */
    bool runWithProgress (Importer& importer, const juce::StringArray& paths);

    /** The one error box at the end of an import (nothing for an empty text). */
    void showErrors (const juce::String& errorText);
}
