#include "engine/Vst2Library.h"

#include "platform/TrustedFile.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace
{
    // A library is loaded through the descriptor that passed the ownership
    // check ("/proc/self/fd/N"), so the file that was checked is the file that
    // runs. The loader takes a name it has loaded before for that same library,
    // even when the name has come to mean another file since: each library file
    // therefore keeps the descriptor it was first loaded through for the rest of
    // the process, and that name never means anything else.
    std::mutex descriptorsLock;
    std::map<std::pair<dev_t, ino_t>, int> descriptorsByFile;

    /** The loader's name for the file open on fd (which this takes over). */
    std::string loaderNameFor (int fd)
    {
        struct stat status {};
        ::fstat (fd, &status);
        const std::lock_guard<std::mutex> lock (descriptorsLock);
        const auto [entry, added] = descriptorsByFile.emplace (std::make_pair (status.st_dev, status.st_ino), fd);

        if (! added)
            ::close (fd);

        return "/proc/self/fd/" + std::to_string (entry->second);
    }
}

std::unique_ptr<Vst2Library> Vst2Library::open (const juce::File& file, juce::String& errorText)
{
    std::string reason;
    const int fd = TrustedFile::openForReading (file.getFullPathName().toStdString(), reason);

    if (fd < 0)
    {
        errorText = "refused: " + juce::String (reason);
        return nullptr;
    }

    // RTLD_LOCAL: the eight libraries export the same names and must not see
    // each other's symbols.
    void* handle = ::dlopen (loaderNameFor (fd).c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* loaderError = ::dlerror();
        errorText = loaderError != nullptr ? juce::String (loaderError) : juce::String ("cannot load library");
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
