/*
 * Tests that a private folder is accepted only when it is a real folder owned by the given user
 * with mode 0700. `PrivateFolder::open` reports ready, unsafe or unavailable and, when ready,
 * holds a descriptor. `forApplication` uses `XDG_RUNTIME_DIR` only when it is an absolute, private
 * folder, and otherwise falls back to a folder under the home's ".cache". `pathThroughDescriptor`
 * reaches files in the folder that was checked, even after its path has been taken over by another
 * folder.
 */
#include "platform/PrivateFolder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
    std::string pathOf (const juce::File& file)   { return file.getFullPathName().toStdString(); }
}

TEST (PrivateFolder, onlyAFolderOfTheUsersOwnThatNobodyElseMayEnterIsReady)
{
    using Status = PrivateFolder::Status;
    // The real uid is the owner the folder must have.
    const auto me = ::getuid();

    // `make` puts whatever the case needs at the path before `open` runs; `makeIfMissing` is
    // passed straight to `open`.
    struct Case
    {
        const char* what;
        void (*make) (const std::string& path);
        bool makeIfMissing;
        Status expected;
    };
    // Any permission bit for group or others is unsafe, even 0701 with execute alone. A link is
    // unsafe even when its target is private. A missing folder is unavailable unless `open` may
    // create it.
    const Case cases[] {
        { "mode 0700, ours",          [] (auto& p) { ::mkdir (p.c_str(), 0700); },                                  false, Status::ready },
        { "mode 0755",                [] (auto& p) { ::mkdir (p.c_str(), 0700); ::chmod (p.c_str(), 0755); },       false, Status::unsafe },
        { "mode 0770",                [] (auto& p) { ::mkdir (p.c_str(), 0700); ::chmod (p.c_str(), 0770); },       false, Status::unsafe },
        { "mode 0701",                [] (auto& p) { ::mkdir (p.c_str(), 0700); ::chmod (p.c_str(), 0701); },       false, Status::unsafe },
        { "another user's, 0700",     [] (auto& p) { ::mkdir (p.c_str(), 0700); ::chown (p.c_str(), 65534, 65534); }, true, Status::unsafe },
        { "a file",                   [] (auto& p) { juce::File (p).replaceWithText ("x"); ::chmod (p.c_str(), 0700); }, true, Status::unsafe },
        { "a link to a private one",  [] (auto& p) { ::mkdir ((p + "-target").c_str(), 0700); ::symlink ((p + "-target").c_str(), p.c_str()); },
                                                                                                                      true, Status::unsafe },
        { "missing, not to be made",  [] (auto&) {},                                                                false, Status::unavailable },
        { "missing, made",            [] (auto&) {},                                                                true, Status::ready },
    };

    for (const auto& c : cases)
    {
        // A fresh parent for each case, so no case sees what an earlier one left behind.
        TempFolder parent;
        const auto path = pathOf (parent.child ("channel"));
        c.make (path);

        const auto folder = PrivateFolder::open (path, me, c.makeIfMissing);
        EXPECT_EQ (folder.getStatus(), c.expected) << c.what;
        // A descriptor exists, and the problem text is empty, exactly when the status is ready.
        EXPECT_EQ (folder.getDescriptor() >= 0, c.expected == Status::ready) << c.what;
        EXPECT_EQ (folder.getProblem().empty(), c.expected == Status::ready) << c.what;

        if (c.expected == Status::ready)
        {
            struct stat status {};
            ASSERT_EQ (::stat (path.c_str(), &status), 0) << c.what;
            // Whether found or created, a ready folder has mode 0700.
            EXPECT_EQ (status.st_mode & 0777, 0700u) << c.what;
        }
        if (c.expected == Status::unsafe)
            EXPECT_NE (folder.getProblem().find (path), std::string::npos) << c.what;
    }
}

TEST (PrivateFolder, theRuntimeFolderIsUsedOnlyWhenPrivateElseOneOfTheHomeFolder)
{
    TemporaryHome home;
    TempFolder runtime;
    const auto runtimePath = pathOf (runtime.get());
    // The folder expected whenever the runtime folder is refused.
    const auto fallback = pathOf (home.get()) + "/.cache/Corvela";

    struct Case
    {
        const char* what;
        const char* variable;   // XDG_RUNTIME_DIR, or null for unset
        mode_t runtimeMode;
        std::string expected;
    };
    const Case cases[] {
        { "private runtime folder",  runtimePath.c_str(), 0700, runtimePath },
        { "runtime folder 0711",     runtimePath.c_str(), 0711, fallback },
        { "runtime folder 0777",     runtimePath.c_str(), 0777, fallback },
        { "relative path",           "run/user",          0700, fallback },
        { "unset",                   nullptr,             0700, fallback },
    };

    for (const auto& c : cases)
    {
        // All cases share one runtime folder, so its mode is reset at the start of each case.
        ASSERT_EQ (::chmod (runtimePath.c_str(), c.runtimeMode), 0);
        std::unique_ptr<ScopedEnvironment> variable;
        if (c.variable != nullptr)
            variable = std::make_unique<ScopedEnvironment> ("XDG_RUNTIME_DIR", c.variable);
        else
        {
            // Made with an empty value and then unset, so the variable is absent rather than
            // empty.
            variable = std::make_unique<ScopedEnvironment> ("XDG_RUNTIME_DIR", "");
            ::unsetenv ("XDG_RUNTIME_DIR");
        }

        const auto folder = PrivateFolder::forApplication ("Corvela");
        EXPECT_EQ (folder.getStatus(), PrivateFolder::Status::ready) << c.what;
        // A relative `XDG_RUNTIME_DIR` is refused even with mode 0700, like a folder with open
        // permissions.
        EXPECT_EQ (folder.getPath(), c.expected) << c.what;
    }
}

TEST (PrivateFolder, filesAreReachedThroughTheCheckedFolderEvenAfterItsPathChanges)
{
    TempFolder parent;
    const auto path = pathOf (parent.child ("private"));
    const auto folder = PrivateFolder::open (path, ::getuid(), true);
    ASSERT_EQ (folder.getStatus(), PrivateFolder::Status::ready);

    // Someone moves the folder away and puts another in its place.
    ASSERT_EQ (::rename (path.c_str(), (path + "-moved").c_str()), 0);
    // The replacement has mode 0777 at the old path, so a lookup by name would now land in an open
    // folder.
    ASSERT_EQ (::mkdir (path.c_str(), 0777), 0);

    // Creates the file through the descriptor's path, not through `path`, so it must land in the
    // moved folder.
    const int fd = ::open (folder.pathThroughDescriptor ("note").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE (fd, 0);
    ::close (fd);
    EXPECT_TRUE (juce::File (path + "-moved/note").existsAsFile());
    EXPECT_FALSE (juce::File (path + "/note").exists());
}
