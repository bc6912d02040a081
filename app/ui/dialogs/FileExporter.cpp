#include "ui/dialogs/FileExporter.h"

FileExporter::FileExporter (SaveRig r, const juce::File& d, NormalizeMode m)
    : juce::ThreadWithProgressWindow (TRANS("busy..."), true, false, -1),
      rig (std::move (r)), destination (d), mode (m)
{
}

FileExporter::~FileExporter()
{
    stopThread (-1);
}

void FileExporter::run()
{
    SaveHooks hooks;
    hooks.progress = [this] (double p) { setProgress (p); };
    hooks.shouldCancel = [this] { return threadShouldExit(); };

    SaveJob job (rig, hooks);
    result = job.exportFile (destination, mode);
}
