#pragma once

#include <string>

/*  The registry values written outside this program and the paths of the
    install folder's contents. Stateless; any thread.
*/

/** "InstallPath", or the program's own folder when the value is absent or not
    an absolute path. */
std::string getInstallPath();

/** "ConnPath": the connected camera's folder, or empty. */
std::string getRegistryConnPath();

/** "language", or "en" when it is empty. */
std::string getInstallLanguage();

std::string getFfmpegPath();
std::string getPluginsFolder();
std::string getTranslationFilePath();

/** The operation manual: English for exactly "en", Japanese for any other text. */
std::string getManualPath (const std::string& language);
