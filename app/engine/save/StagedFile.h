#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class StagingFolder;

/*  A new file made in a hidden folder of the user's own (mode 0700) inside
    the folder of the file it will become, so that the final rename stays on
    one drive and nobody else who may write that folder can reach the file
    between its creation and its commit: it is named only through the staging
    folder's descriptor. Until it is committed nothing the user sees changes;
    a staged file that is never committed is deleted, with its folder, with
    this object. One thread at a time.
*/
class StagedFile final
{
public:
    /** Creates "<stem><suffix>" empty in a new staging folder in folder; null
        and an error text when the folder is missing or cannot be written. */
    static std::unique_ptr<StagedFile> create (const juce::File& folder, const juce::String& stem,
                                               const juce::String& suffix, juce::String& errorText);

    /** A staged file for target, with target's extension, so that tools
        choosing a format by the name choose the same one. */
    static std::unique_ptr<StagedFile> besides (const juce::File& target, juce::String& errorText);

    ~StagedFile();

    /** The file, for this process: its path goes through the staging folder's
        descriptor. */
    const juce::File& getFile() const   { return file; }

    /** The path a program this process starts (ffmpeg) reaches the file by. */
    juce::String getPathForChildren() const;

    /** Syncs the file to the disk, gives it the permissions of the file it
        replaces (or the usual ones) and renames it over target, which must be
        in the folder it was staged for; fails when what would be renamed, or
        what then bears target's name, is not that file. */
    bool commitTo (const juce::File& target, juce::String& errorText);

private:
    StagedFile (std::unique_ptr<StagingFolder>, std::string name, juce::File folder);

    std::unique_ptr<StagingFolder> staging;
    std::string name;
    juce::File folder;   // where it was staged for
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE (StagedFile)
};

namespace SaveTargets
{
    /** Why target cannot be written by a save (a folder, a missing folder, a
        file without write permission), or empty when it can. */
    juce::String whyNotWritable (const juce::File& target);
}
