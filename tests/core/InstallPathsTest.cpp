/*
 * Checks that install paths follow the InstallPath value of the registry file named by
 * CORVELA_REGISTRY_FILE. The ffmpeg binary, plugins, translation file and manuals all lie below
 * that path. A missing or non-absolute value falls back to the executable's folder. Other keys,
 * and their defaults, come from the same file. The last test points InstallPath at the staging
 * folder to check that the files really exist there.
 */
#include "core/InstallPaths.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
    // folder is declared before env, so the file path exists when env is built. env is destroyed
    // first, so the variable is restored before the folder goes.
    struct RegistryFile
    {
        explicit RegistryFile (const std::string& contents)
            : env ("CORVELA_REGISTRY_FILE", folder.child ("corvela.conf").getFullPathName().toStdString())
        {
            folder.child ("corvela.conf").replaceWithText (contents);
        }
        TempFolder folder;
        ScopedEnvironment env;
    };
}

TEST (InstallPaths, followInstallPath)
{
    RegistryFile registry ("InstallPath=/opt/corvela\n");
    EXPECT_EQ (getFfmpegPath(), "/opt/corvela/ffmpeg");
    EXPECT_EQ (getPluginsFolder(), "/opt/corvela/Plugins");
    EXPECT_EQ (getTranslationFilePath(), "/opt/corvela/Localize/strings.trans");
}

// Only the exact code "en" picks the English manual. "EN", "ja" and an empty code all give the
// Japanese one. A trailing slash on InstallPath is not doubled.
TEST (InstallPaths, manualByLanguage)
{
    RegistryFile registry ("InstallPath=/opt/corvela/\n");
    const std::string english = "/opt/corvela/documentation/en/Corvela Operation Manual English.pdf";
    const std::string japanese = "/opt/corvela/documentation/jp/Corvela Operation Manual Japanese.pdf";
    EXPECT_EQ (getManualPath ("en"), english);
    for (const char* other : { "ja", "EN", "" })
        EXPECT_EQ (getManualPath (other), japanese) << other;
}

TEST (InstallPaths, withoutAnAbsoluteInstallPathTheProgramFolderIsUsed)
{
    const auto ownFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // Each text either lacks the key or holds a path that is not absolute, so every one must take
    // the fallback.
    for (const char* contents : { "language=ja\n", "InstallPath=opt/corvela\n", "InstallPath=.\n", "InstallPath=~/corvela\n" })
    {
        SCOPED_TRACE (contents);
        RegistryFile registry (contents);
        EXPECT_EQ (getInstallPath(), ownFolder.getFullPathName().toStdString());
        EXPECT_EQ (getPluginsFolder(), ownFolder.getChildFile ("Plugins").getFullPathName().toStdString());
    }
}

TEST (InstallPaths, registryValuesAndFallbacks)
{
    {
        RegistryFile registry ("ConnPath=/media/cam\nlanguage=ja\n");
        EXPECT_EQ (getRegistryConnPath(), "/media/cam");
        EXPECT_EQ (getInstallLanguage(), "ja");
    }
    {
        // An empty file gives an empty connection path and "en" as the language.
        RegistryFile registry ("");
        EXPECT_EQ (getRegistryConnPath(), "");
        EXPECT_EQ (getInstallLanguage(), "en");
    }
}

TEST (InstallPaths, stagedInstallFolderHoldsWhatTheProgramOpens)
{
    RegistryFile registry (std::string ("InstallPath=") + CORVELA_STAGE_DIR + "\n");
    for (const auto& path : { getManualPath ("en"), getManualPath ("ja"), getTranslationFilePath() })
        EXPECT_TRUE (juce::File (path).existsAsFile()) << path;

    const juce::File ffmpeg (getFfmpegPath());
    // access with X_OK checks that ffmpeg is executable, not merely present.
    EXPECT_TRUE (ffmpeg.existsAsFile() && ::access (ffmpeg.getFullPathName().toRawUTF8(), X_OK) == 0) << getFfmpegPath();
    EXPECT_TRUE (juce::File (getPluginsFolder()).isDirectory());
}
