/*
 * Tests reading a named value from a machine-wide key file whose path comes from an environment
 * variable. Each table row creates the file in a temporary folder in a chosen form (absent, a
 * plain file with a given mode, a link, a FIFO, or a file with another owner) and expects a given
 * result. The cases cover malformed input, a length limit, line endings and non-ASCII text. Any
 * rejected form of the file must read as an empty string, never as its contents.
 */
#include "platform/MachineRegistry.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <cctype>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
    // How the key file is put in place.
    enum class Kind { none, plain, symlinkToPlain, fifo, otherOwner };

    // `mode` is applied to the written file, or given to `mkfifo` for the FIFO kind; `expected` is
    // empty in every row where the read must fail.
    struct RegistryCase
    {
        const char* label;
        std::string fileContents;
        Kind kind;
        mode_t mode;
        std::string valueName;
        std::string expected;
    };

    void PrintTo (const RegistryCase& row, std::ostream* os)   { *os << row.label; }

    // Builds the long values used at the length limit.
    std::string repeated (char c, size_t n) { return std::string (n, c); }

    class MachineRegistryTable : public ::testing::TestWithParam<RegistryCase> {};
}

TEST_P (MachineRegistryTable, readsValue)
{
    const auto& row = GetParam();
    TempFolder folder;
    const auto keyFile = folder.child ("corvela.conf");
    // Points the reader at this test's own file for the scope of the test.
    ScopedEnvironment env ("CORVELA_REGISTRY_FILE", keyFile.getFullPathName().toStdString());

    // In the link case, the contents go into "real.conf" and the key file becomes a link to it.
    const auto real = row.kind == Kind::symlinkToPlain ? folder.child ("real.conf") : keyFile;
    const auto path = keyFile.getFullPathName().toStdString();

    if (row.kind == Kind::fifo)
    {
        ASSERT_EQ (::mkfifo (path.c_str(), row.mode), 0);
    }
    else if (row.kind != Kind::none)
    {
        ASSERT_TRUE (real.replaceWithData (row.fileContents.data(), row.fileContents.size()));
        // Sets the mode explicitly after writing, since the mode a new file gets depends on the
        // umask.
        ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), row.mode), 0);
    }

    if (row.kind == Kind::symlinkToPlain)
        ASSERT_TRUE (real.createSymbolicLink (keyFile, true));

    // Gives the file to a uid that differs from the effective one; this only works where the
    // process is allowed to give files away.
    if (row.kind == Kind::otherOwner)   // the tests run as root or as a user who may give files away
        ASSERT_EQ (::chown (path.c_str(), ::geteuid() + 4321, (gid_t) -1), 0);

    EXPECT_EQ (readMachineRegistryValue (row.valueName), row.expected) << row.label;
}

// The 259- and 260-byte rows bracket a length limit: 259 bytes read back whole, while 260 bytes
// give an empty string rather than a truncated value.
INSTANTIATE_TEST_SUITE_P (Cases, MachineRegistryTable, ::testing::Values (
    RegistryCase { "no file",         "", Kind::none, 0644, "InstallPath", "" },
    RegistryCase { "no value",        "language=ja\n", Kind::plain, 0644, "InstallPath", "" },
    RegistryCase { "empty value",     "InstallPath=\n", Kind::plain, 0644, "InstallPath", "" },
    RegistryCase { "plain value",     "InstallPath=/opt/corvela\n", Kind::plain, 0644, "InstallPath", "/opt/corvela" },
    RegistryCase { "name any case",   "installpath=/opt/c\n", Kind::plain, 0644, "InstallPath", "/opt/c" },
    RegistryCase { "comment skipped", "# InstallPath=/x\nInstallPath=/y\n", Kind::plain, 0644, "InstallPath", "/y" },
    RegistryCase { "259 bytes",       "ConnPath=" + repeated ('a', 259) + "\n", Kind::plain, 0644, "ConnPath", repeated ('a', 259) },
    RegistryCase { "260 bytes",       "ConnPath=" + repeated ('a', 260) + "\n", Kind::plain, 0644, "ConnPath", "" },
    RegistryCase { "CRLF",            "language=ja\r\nConnPath=/media/cam\r\n", Kind::plain, 0644, "ConnPath", "/media/cam" },
    RegistryCase { "UTF-8",           "ConnPath=/media/カメラ\n", Kind::plain, 0644, "ConnPath", "/media/カメラ" },
    RegistryCase { "no final newline","language=ja", Kind::plain, 0644, "language", "ja" },
    RegistryCase { "group writable",  "InstallPath=/tmp/evil\n", Kind::plain, 0664, "InstallPath", "" },
    RegistryCase { "world writable",  "InstallPath=/tmp/evil\n", Kind::plain, 0646, "InstallPath", "" },
    RegistryCase { "symbolic link",   "InstallPath=/tmp/evil\n", Kind::symlinkToPlain, 0644, "InstallPath", "" },
    RegistryCase { "FIFO",            "", Kind::fifo, 0644, "InstallPath", "" },
    RegistryCase { "another owner",   "InstallPath=/tmp/evil\n", Kind::otherOwner, 0644, "InstallPath", "" }),
    [] (const ::testing::TestParamInfo<RegistryCase>& info)
    {
        // Turns the label into a gtest parameter name, which allows only letters, digits and
        // underscores; "no final newline" becomes "no_final_newline".
        std::string name;
        for (const char* c = info.param.label; *c != 0; ++c)
            name += std::isalnum ((unsigned char) *c) ? *c : '_';
        return name;
    });

// A folder at the key file's path must read as no value, like a missing file.
TEST (MachineRegistry, aFolderIsNoKeyFile)
{
    TempFolder folder;
    ScopedEnvironment env ("CORVELA_REGISTRY_FILE", folder.get().getFullPathName().toStdString());
    EXPECT_EQ (readMachineRegistryValue ("InstallPath"), "");
}
