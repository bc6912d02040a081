#pragma once

#include "platform/Trash.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/*  The busy window of a move to the Trash: moves the files in order on its
    thread, showing the name of the file being moved, with a Cancel button.
    A file on another file system is copied whole first, minutes for a long
    clip on a slow drive, while the window keeps the program answering.

    Cancel asks the thread to stop and waits for it: the copy ends at the
    next block and is removed, so the file stays where it was and nothing of
    it is left in the Trash; files not reached stay too. The thread is never
    killed (a killed thread leaves locks held and files half-written).
    Message thread, except run.
*/
class TrashMover final : public juce::ThreadWithProgressWindow
{
public:
    explicit TrashMover (std::vector<juce::File> filesToMove);
    ~TrashMover() override;

    void run() override;

    /** What came of each file, in order; a file a cancel came before counts
        as cancelled. Meaningful once runThread has returned. */
    const std::vector<Trash::Result>& getResults() const   { return results; }

private:
    std::vector<juce::File> files;
    std::vector<Trash::Result> results;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrashMover)
};
