#include "engine/Vst2Library.h"

#include <dlfcn.h>

std::unique_ptr<Vst2Library> Vst2Library::open (const juce::File& file, juce::String& errorText)
{
    // RTLD_LOCAL: the eight libraries export the same names and must not see
    // each other's symbols.
    void* handle = ::dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* reason = ::dlerror();
        errorText = reason != nullptr ? juce::String (reason) : juce::String ("cannot load library");
        return nullptr;
    }

    void* symbol = ::dlsym (handle, "VSTPluginMain");
    if (symbol == nullptr)
        symbol = ::dlsym (handle, "main");

    if (symbol == nullptr)
    {
        ::dlclose (handle);
        errorText = "not a VST 2 plug-in: no entry point";
        return nullptr;
    }

    return std::unique_ptr<Vst2Library> (new Vst2Library (file, handle, reinterpret_cast<EntryPoint> (symbol)));
}

Vst2Library::Vst2Library (const juce::File& f, void* h, EntryPoint entry)
    : file (f), handle (h), entryPoint (entry)
{
}

Vst2Library::~Vst2Library()
{
    ::dlclose (handle);
}

AEffect* Vst2Library::createEffect (audioMasterCallback hostCallback) const
{
    try
    {
        return entryPoint (hostCallback);
    }
    catch (...)
    {
        return nullptr;
    }
}
