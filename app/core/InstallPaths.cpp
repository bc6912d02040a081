/*
 * Reads install values from the machine registry and builds paths under the install folder with
 * joinPath. Every call reads the registry again; nothing is cached.
 */
#include "core/InstallPaths.h"

#include "core/JoinPath.h"
#include "platform/MachineRegistry.h"

#include <juce_core/juce_core.h>

std::string getInstallPath()
{
    auto path = readMachineRegistryValue ("InstallPath");

    // A relative path would name whatever folder the program was started in.
    if (path.empty() || path.front() != '/')
        path = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                   .getParentDirectory().getFullPathName().toStdString();
    return path;
}

std::string getRegistryConnPath()   { return readMachineRegistryValue ("ConnPath"); }

std::string getInstallLanguage()
{
    const auto language = readMachineRegistryValue ("language");
    // An absent or empty value gives "en".
    return language.empty() ? "en" : language;
}

// Each derived path rests on getInstallPath, so it is absolute even when the registry value is
// missing.
std::string getFfmpegPath()           { return joinPath (getInstallPath(), "ffmpeg"); }
std::string getPluginsFolder()        { return joinPath (getInstallPath(), "Plugins"); }
std::string getTranslationFilePath()  { return joinPath (getInstallPath(), "Localize", "strings.trans"); }

std::string getManualPath (const std::string& language)
{
    // Only exactly "en" picks English; "EN" or "en-US" get the Japanese manual.
    if (language == "en")
        return joinPath (getInstallPath(), "documentation", "en", "Corvela Operation Manual English.pdf");
    return joinPath (getInstallPath(), "documentation", "jp", "Corvela Operation Manual Japanese.pdf");
}
