#pragma once

#include "engine/Vst2Interface.h"

#include <juce_core/juce_core.h>

#include <memory>

/*  One VST 2 shared library, loaded with dlopen and unloaded when this object
    goes. Every effect created from it must be closed before that. Created,
    used and destroyed on one thread at a time (the message thread).

    Only a library that passes the TrustedFile rule is loaded (owned by root or
    the user, not writable by others, not a symbolic link), checked on the
    descriptor it is then loaded through.
*/
class Vst2Library final
{
public:
    /** Loads the library and finds its entry point ("VSTPluginMain", else
        "main"). Null with a reason in errorText when the file is refused or
        either step fails. */
    static std::unique_ptr<Vst2Library> open (const juce::File& file, juce::String& errorText);

    ~Vst2Library();

    /** A new effect from the entry point, or null (the entry point refused, or
        threw). The caller owns it and closes it with effClose. */
    AEffect* createEffect (audioMasterCallback hostCallback) const;

    const juce::File& getFile() const noexcept   { return file; }

private:
    using EntryPoint = AEffect* (*) (audioMasterCallback);

    Vst2Library (const juce::File&, void* handle, EntryPoint);

    juce::File file;
    void* handle = nullptr;
    EntryPoint entryPoint = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst2Library)
};
