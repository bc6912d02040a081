#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testing_support
{
    /** A generated media fixture (see tools/make-test-media.sh). */
    inline juce::File mediaFile (const juce::String& name)
    {
        return juce::File (CORVELA_TEST_MEDIA_DIR).getChildFile (name);
    }

    /** A fresh folder under the system temp folder, removed at scope exit. */
    class TempFolder
    {
    public:
        TempFolder()
            : folder (juce::File::createTempFile ("corvela-test"))
        {
            folder.createDirectory();
        }
        ~TempFolder()   { folder.deleteRecursively(); }

        const juce::File& get() const   { return folder; }
        juce::File child (const juce::String& name) const   { return folder.getChildFile (name); }

    private:
        juce::File folder;
    };

    /** Points HOME (and with it the settings file and documents folder) at a
        temporary folder for the scope, then restores it. */
    class TemporaryHome
    {
    public:
        TemporaryHome()
        {
            if (const char* old = std::getenv ("HOME"))
                previous = old;
            ::setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
        }
        ~TemporaryHome()
        {
            ::setenv ("HOME", previous.c_str(), 1);
        }

        const juce::File& get() const   { return home.get(); }

    private:
        TempFolder home;
        std::string previous;
    };

    /** Sets an environment variable for the scope. */
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* name, const std::string& value)
            : variableName (name)
        {
            if (const char* old = std::getenv (name))
            {
                hadValue = true;
                previous = old;
            }
            ::setenv (name, value.c_str(), 1);
        }
        ~ScopedEnvironment()
        {
            if (hadValue)
                ::setenv (variableName.c_str(), previous.c_str(), 1);
            else
                ::unsetenv (variableName.c_str());
        }

    private:
        std::string variableName, previous;
        bool hadValue = false;
    };
}
