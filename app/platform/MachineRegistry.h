#pragma once

#include <string>

/*  The machine-wide key that the installer and the camera launcher write.

    On this platform it is a text file of "name=value" lines, by default
    /etc/ardvane/corvela.conf; the environment variable CORVELA_REGISTRY_FILE
    names another file (tests use it). Lines starting with '#' are comments,
    value names compare without regard to ASCII case, values are passed on
    byte for byte (a trailing CR is dropped).

    Because "InstallPath" decides which libraries are loaded and which ffmpeg
    runs, the file is honoured only when it passes the TrustedFile rule (owned
    by root or by the current user, not writable by group or others, not a
    symbolic link), checked on the one descriptor it is then read through.
    Nothing here creates files.
*/
namespace MachineRegistry
{
    /** Where the key is read from. */
    std::string getKeyFilePath();

    /** The longest value text that is returned; a longer one reads as empty
        (the value plus its terminating NUL must fit 260 bytes). */
    constexpr size_t maxValueLength = 259;
}

/** The value's text, or empty when the key file, the value or its text is
    missing, unsafe or too long. Any thread. */
std::string readMachineRegistryValue (const std::string& valueName);
