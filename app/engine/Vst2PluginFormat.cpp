#include "engine/Vst2PluginFormat.h"

#include "engine/Vst2PluginInstance.h"

juce::StringArray Vst2PluginFormat::searchPathsForPlugins (const juce::FileSearchPath& path)
{
    juce::StringArray found;

    for (int i = 0; i < path.getNumPaths(); ++i)
        for (const auto& entry : juce::RangedDirectoryIterator (path[i], false, "*.so", juce::File::findFiles))
            found.add (entry.getFile().getFullPathName());

    found.sort (false);
    return found;
}

void Vst2PluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                            const juce::String& fileOrIdentifier)
{
    juce::String error;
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
    return Vst2PluginInstance::create (juce::File (description.fileOrIdentifier), initialSampleRate,
                                       initialBufferSize, errorText);
}
