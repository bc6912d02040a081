/*
 * Moves each file to the Trash in order on the worker thread and records one result per file.
 * Results start as cancelled, so any file the loop never reaches keeps that result after a cancel.
 */
#include "ui/dialogs/TrashMover.h"

#include "platform/FileNames.h"

TrashMover::TrashMover (std::vector<juce::File> filesToMove)
    : juce::ThreadWithProgressWindow (TRANS("busy..."), false, true, -1, TRANS("Cancel")),
      files (std::move (filesToMove)),
      results (files.size(), Trash::Result::cancelled)
{
}

TrashMover::~TrashMover()
{
    stopThread (-1);
}

void TrashMover::run()
{
    setProgress (-1.0);
    const auto stopAsked = [this] { return threadShouldExit(); };

    for (size_t i = 0; i < files.size() && ! threadShouldExit(); ++i)
    {
        setStatusMessage (FileNames::displayName (files[i]));
        juce::String error;
        results[i] = Trash::moveToTrash (files[i], error, stopAsked);
    }
}
