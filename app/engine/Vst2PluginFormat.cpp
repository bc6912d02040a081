/*
 * Lists and creates the hosted VST 2 effects, each known by the name of its library file. Every
 * description and instance goes through Vst2PluginInstance::create, which does the loading and the
 * checks.
 */
#include "engine/Vst2PluginFormat.h"

#include "engine/Vst2PluginInstance.h"

juce::StringArray Vst2PluginFormat::librariesNamed (const juce::File& folder, const juce::StringArray& names)
{
    juce::StringArray found;

    for (const auto& name : names)
    {
        // A name with a separator would reach outside the folder.
        if (name.isEmpty() || name.containsChar ('/') || name == "." || name == "..")
            continue;

        const auto library = folder.getChildFile (name + ".so");

        // Links are listed too: the loader refuses them with a reason.
        if (library.existsAsFile() || library.isSymbolicLink())
            found.add (library.getFullPathName());
    }

    return found;
}

void Vst2PluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                            const juce::String& fileOrIdentifier)
{
    juce::String error;
    // Rate and block size here only let the effect open. The instance and its library go away at
    // the end of the call.
    auto instance = Vst2PluginInstance::create (juce::File (fileOrIdentifier), 44100.0, 512, error);

    if (instance == nullptr)
        return;

    auto description = std::make_unique<juce::PluginDescription>();
    instance->fillInPluginDescription (*description);
    results.add (description.release());
}

std::unique_ptr<juce::AudioPluginInstance> Vst2PluginFormat::createInstanceFromDescription (
    const juce::PluginDescription& description, double initialSampleRate, int initialBufferSize,
    juce::String& errorText)
{
    // Only fileOrIdentifier of the description is used; the file is loaded and checked again.
    return Vst2PluginInstance::create (juce::File (description.fileOrIdentifier), initialSampleRate,
                                       initialBufferSize, errorText);
}
