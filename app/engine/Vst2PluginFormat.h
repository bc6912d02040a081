#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/*  Finds and creates the VST 2 effects that the program hosts itself (see
    Vst2PluginInstance). A library is known by its file name without extension,
    whatever its effect calls itself. Message thread (or the worker that renders
    a save); stateless.
*/
struct Vst2PluginFormat final
{
    /** The libraries "<name>.so" lying directly inside the folder, for exactly
        the names given (compared with case), in their order; names without such
        a file are left out. Nothing else in the folder is ever loaded. */
    static juce::StringArray librariesNamed (const juce::File& folder, const juce::StringArray& names);

    /** Loads the library, creates its effect once to read its description and
        adds that description; adds nothing when the library does not load or is
        not a VST 2 effect that can be hosted. */
    static void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                     const juce::String& fileOrIdentifier);

    /** A new, opened instance of the described library, or null with a reason. */
    static std::unique_ptr<juce::AudioPluginInstance> createInstanceFromDescription (
        const juce::PluginDescription& description, double initialSampleRate, int initialBufferSize,
        juce::String& errorText);
};
