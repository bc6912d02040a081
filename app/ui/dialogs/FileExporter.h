#pragma once

#include "engine/save/SaveJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/*  The busy window of a save: renders, normalises and (for a video) cuts the
    open clip into the destination on its "Exporter" thread, showing the
    destination's name and the progress, with a Cancel button.

    Cancel asks the thread to stop and waits for it: the render ends at the
    next block, a running ffmpeg is ended with everything it started, and the
    staged files are removed, so the destination and the clip stay as they
    were. The thread is never killed (a killed thread leaves locks held and
    files half-written). Message thread, except run.

    The job's progress reaches the window through an atomic that a timer of
    the message thread hands on: the framework's progress bar reads its value
    there without a lock.
*/
class FileExporter final : public juce::ThreadWithProgressWindow
{
public:
    FileExporter (SaveRig rig, const juce::File& destination, NormalizeMode mode);
    ~FileExporter() override;

    void run() override;

    /** What the job came to; meaningful once runThread has returned. */
    const SaveResult& getResult() const   { return result; }

    /** Asks the save to stop as Cancel does; the window closes once the job
        has cleaned up. */
    void cancel();

    /** The save whose window is up, or null. */
    static FileExporter* getRunning();

    /** A quit asked for while a save runs: asks whether to cancel the save
        and, when the user agrees, cancels it. True when the quit may go on
        (once the save has ended); false when the save is to go on and the
        program with it. True at once when no save runs. */
    static bool askToCancelForQuit();

private:
    struct ProgressRelay final : juce::Timer
    {
        explicit ProgressRelay (FileExporter& e) : exporter (e)   {}
        void timerCallback() override   { exporter.setProgress (exporter.jobProgress.load()); }
        FileExporter& exporter;
    };

    SaveRig rig;
    juce::File destination;
    NormalizeMode mode;
    SaveResult result;
    std::atomic<double> jobProgress { -1.0 };   // written by the job, read by the relay
    ProgressRelay progressRelay { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileExporter)
};
