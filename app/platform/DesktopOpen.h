#pragma once

#include <juce_core/juce_core.h>

/*  Hands documents, folders and web addresses to the user's desktop through
    xdg-open, started with an argument vector: the target reaches it as one
    argument and no shell ever reads it (a file named "$(cmd)" stays a name).

    The opener runs detached from this process (its own session, stdin from
    /dev/null) and is not waited for; the call returns once it has started.
    Any thread.
*/
namespace DesktopOpen
{
    /** Opens a file, folder or address with the application the desktop
        associates with it. False, with errorText filled, when the opener could
        not be started or the target is empty or looks like an option. */
    bool open (const juce::String& target, juce::String* errorText = nullptr);

    /** Opens the file with its associated application. */
    bool openFile (const juce::File& file, juce::String* errorText = nullptr);

    /** Shows the folder that holds the file in the file manager. */
    bool revealFile (const juce::File& file, juce::String* errorText = nullptr);

    /** Opens a web address in the user's browser. */
    bool openUrl (const juce::URL& url, juce::String* errorText = nullptr);

    /** The opener program found in PATH, or empty. */
    juce::String findOpener();
}
