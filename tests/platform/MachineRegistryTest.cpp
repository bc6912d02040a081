#include "platform/MachineRegistry.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <cctype>
#include <sys/stat.h>

using namespace testing_support;

namespace
{
    struct RegistryCase
    {
        const char* label;
        std::string fileContents;   // empty with writeFile false: no file at all
        bool writeFile;
        mode_t mode;
        std::string valueName;
        std::string expected;
    };

    void PrintTo (const RegistryCase& row, std::ostream* os)   { *os << row.label; }

    std::string repeated (char c, size_t n) { return std::string (n, c); }

    class MachineRegistryTable : public ::testing::TestWithParam<RegistryCase> {};
}

TEST_P (MachineRegistryTable, readsValue)
{
    const auto& row = GetParam();
    TempFolder folder;
    const auto keyFile = folder.child ("corvela.conf");
    ScopedEnvironment env ("CORVELA_REGISTRY_FILE", keyFile.getFullPathName().toStdString());

    if (row.writeFile)
    {
        ASSERT_TRUE (keyFile.replaceWithData (row.fileContents.data(), row.fileContents.size()));
        ASSERT_EQ (::chmod (keyFile.getFullPathName().toRawUTF8(), row.mode), 0);
    }

    EXPECT_EQ (readMachineRegistryValue (row.valueName), row.expected) << row.label;
}

INSTANTIATE_TEST_SUITE_P (Cases, MachineRegistryTable, ::testing::Values (
    RegistryCase { "no file",         "", false, 0644, "InstallPath", "" },
    RegistryCase { "no value",        "language=ja\n", true, 0644, "InstallPath", "" },
    RegistryCase { "empty value",     "InstallPath=\n", true, 0644, "InstallPath", "" },
    RegistryCase { "plain value",     "InstallPath=/opt/corvela\n", true, 0644, "InstallPath", "/opt/corvela" },
    RegistryCase { "name any case",   "installpath=/opt/c\n", true, 0644, "InstallPath", "/opt/c" },
    RegistryCase { "comment skipped", "# InstallPath=/x\nInstallPath=/y\n", true, 0644, "InstallPath", "/y" },
    RegistryCase { "259 bytes",       "ConnPath=" + repeated ('a', 259) + "\n", true, 0644, "ConnPath", repeated ('a', 259) },
    RegistryCase { "260 bytes",       "ConnPath=" + repeated ('a', 260) + "\n", true, 0644, "ConnPath", "" },
    RegistryCase { "CRLF",            "language=ja\r\nConnPath=/media/cam\r\n", true, 0644, "ConnPath", "/media/cam" },
    RegistryCase { "UTF-8",           "ConnPath=/media/カメラ\n", true, 0644, "ConnPath", "/media/カメラ" },
    RegistryCase { "no final newline","language=ja", true, 0644, "language", "ja" },
    RegistryCase { "group writable",  "InstallPath=/tmp/evil\n", true, 0664, "InstallPath", "" },
    RegistryCase { "world writable",  "InstallPath=/tmp/evil\n", true, 0646, "InstallPath", "" }),
    [] (const ::testing::TestParamInfo<RegistryCase>& info)
    {
        std::string name;
        for (const char* c = info.param.label; *c != 0; ++c)
            name += std::isalnum ((unsigned char) *c) ? *c : '_';
        return name;
    });

TEST (MachineRegistry, aFolderIsNoKeyFile)
{
    TempFolder folder;
    ScopedEnvironment env ("CORVELA_REGISTRY_FILE", folder.get().getFullPathName().toStdString());
    EXPECT_EQ (readMachineRegistryValue ("InstallPath"), "");
}
