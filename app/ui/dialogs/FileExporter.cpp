/*
 * Runs a SaveJob on the window's thread and relays its progress to the bar by timer. It keeps a
 * pointer to the live exporter so that a quit can find and cancel it.
 */
#include "ui/dialogs/FileExporter.h"
#include "platform/FileNames.h"

#include "ui/dialogs/DialogKeys.h"

namespace
{
    // Set by each new exporter and cleared by its destructor only when no later one has replaced
    // it.
    FileExporter* runningExporter = nullptr;   // message thread only
}

FileExporter::FileExporter (SaveRig r, const juce::File& d, NormalizeMode m)
    : juce::ThreadWithProgressWindow (TRANS("busy..."), true, true, -1, TRANS("Cancel")),
      rig (std::move (r)), destination (d), mode (m)
{
    runningExporter = this;
    // A negative value shows the bar as busy, with no fraction, until the job reports.
    setProgress (-1.0);
    progressRelay.startTimer (100);
}

FileExporter::~FileExporter()
{
    // Stopping the relay first keeps setProgress from being called during teardown; stopThread(-1)
    // then waits for run without a time limit.
    progressRelay.stopTimer();
    stopThread (-1);
    if (runningExporter == this)
        runningExporter = nullptr;
}

void FileExporter::run()
{
    setStatusMessage (TRANS("Exporting") + " " + FileNames::displayName (destination));

    SaveHooks hooks;
    // The hooks let the job write the atomic and poll the exit flag that cancel sets.
    hooks.progress = [this] (double p) { jobProgress.store (p); };
    hooks.shouldCancel = [this] { return threadShouldExit(); };

    SaveJob job (rig, hooks);
    result = job.exportFile (destination, mode);
}

void FileExporter::cancel()
{
    signalThreadShouldExit();
}

FileExporter* FileExporter::getRunning()
{
    return runningExporter;
}

bool FileExporter::askToCancelForQuit()
{
    if (runningExporter == nullptr)
        return true;

    juce::AlertWindow question (TRANS("Quit"),
                                TRANS("A file is being saved. Do you want to cancel the save and quit?"),
                                juce::MessageBoxIconType::QuestionIcon);
    question.addButton (TRANS("Yes"), 1, DialogKeys::okKey());
    question.addButton (TRANS("No"), 0, DialogKeys::cancelKey());

    // Any answer but Yes, closing the window included, keeps the save and the program running.
    if (question.runModalLoop() != 1)
        return false;

    // The save may have ended while the question was up.
    if (runningExporter != nullptr)
        runningExporter->cancel();
    return true;
}
