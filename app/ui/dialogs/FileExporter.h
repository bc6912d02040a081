#pragma once

#include "engine/save/SaveJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The busy window of a save: renders, normalises and (for a video) cuts the
    open clip into the destination on its own thread, with the progress shown
    and no Cancel button. The window waits for the job however long it takes;
    the thread is never killed. Message thread, except run.
*/
class FileExporter final : public juce::ThreadWithProgressWindow
{
public:
    FileExporter (SaveRig rig, const juce::File& destination, NormalizeMode mode);
    ~FileExporter() override;

    void run() override;

    /** What the job came to; meaningful once runThread has returned. */
    const SaveResult& getResult() const   { return result; }

private:
    SaveRig rig;
    juce::File destination;
    NormalizeMode mode;
    SaveResult result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileExporter)
};
