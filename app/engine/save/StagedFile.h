#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*  A new file under a hidden unique name, made in the folder of the file it
    will become so that the final rename stays on one drive. Until it is
    committed nothing the user sees changes; a staged file that is never
    committed is deleted with this object. One thread at a time.
*/
class StagedFile final
{
public:
    /** Creates ".<stem>.<random><suffix>" empty in folder; null and an error
        text when the folder is missing or cannot be written. */
    static std::unique_ptr<StagedFile> create (const juce::File& folder, const juce::String& stem,
                                               const juce::String& suffix, juce::String& errorText);

    /** A staged file beside target, with target's extension, so that tools
        choosing a format by the name choose the same one. */
    static std::unique_ptr<StagedFile> besides (const juce::File& target, juce::String& errorText);

    ~StagedFile();

    const juce::File& getFile() const   { return file; }

    /** Syncs the file to the disk, gives it the permissions of the file it
        replaces (or the usual ones) and renames it over target. */
    bool commitTo (const juce::File& target, juce::String& errorText);

private:
    explicit StagedFile (juce::File f) : file (std::move (f)) {}

    juce::File file;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (StagedFile)
};

namespace SaveTargets
{
    /** Why target cannot be written by a save (a folder, a missing folder, a
        file without write permission), or empty when it can. */
    juce::String whyNotWritable (const juce::File& target);
}
