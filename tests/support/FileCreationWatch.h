#pragma once

#include <juce_core/juce_core.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace testing_support
{
    /** Records the names of everything created in (or moved into) a folder
        from construction on, also when it is deleted again before anyone
        looks: a temporary file that comes and goes still shows. */
    class FileCreationWatch
    {
    public:
        explicit FileCreationWatch (const juce::File& folder)
            : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
        {
            if (fd >= 0)
                watching = ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO) >= 0;
        }

        ~FileCreationWatch()
        {
            if (fd >= 0)
                ::close (fd);
        }

        bool isWatching() const     { return watching; }

        /** The names created since construction (or since the last call). */
        juce::StringArray takeCreatedNames()
        {
            juce::StringArray names;
            alignas (inotify_event) char buffer[8192];

            for (;;)
            {
                const auto got = ::read (fd, buffer, sizeof (buffer));
                if (got <= 0)
                    return names;

                for (ssize_t offset = 0; offset < got;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
                    names.add (event->len > 0 ? juce::String::fromUTF8 (event->name) : juce::String ("?"));
                    offset += (ssize_t) (sizeof (inotify_event) + event->len);
                }
            }
        }

    private:
        int fd = -1;
        bool watching = false;

        JUCE_DECLARE_NON_COPYABLE (FileCreationWatch)
    };
}
