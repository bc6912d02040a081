// Which programs the program may start: the file a path comes to, and its
// folder, may be changed by nobody but root and the user running it.
#include "platform/TrustedFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Owner that the file-owner rows chown to; giving a file to this uid needs root.
    constexpr uid_t anotherUser = 65534;   // "nobody"

    // Each Scene builds its own temporary tree, so the rows and test cases share no files.
    struct Scene
    {
        testing_support::TempFolder root;
        // Members initialise in declaration order, so root must stay declared above these or
        // folder() would use an unbuilt TempFolder. The modes give one folder the test user alone
        // can write, one that anyone can write and one that the group can write.
        juce::File own = folder ("own", 0755), shared = folder ("shared", 0777), group = folder ("group", 0775);

        // The folder is created first and then chmodded, so its mode is exactly the one given,
        // whatever the process umask is.
        juce::File folder (const char* name, mode_t mode)
        {
            const auto f = root.child (name);
            f.createDirectory();
            ::chmod (f.getFullPathName().toRawUTF8(), mode);
            return f;
        }

        // Writes a runnable shell script and returns its full path. It chowns only when the owner
        // differs from the effective uid, so only the rows for another user's file need root.
        static std::string program (const juce::File& file, mode_t mode, uid_t owner = ::geteuid())
        {
            file.replaceWithText ("#!/bin/sh\nexit 0\n");
            const auto path = file.getFullPathName().toStdString();
            ::chmod (path.c_str(), mode);
            // A function that returns a value cannot use ASSERT_*, so a failed chown is only
            // reported and the path is still returned; a gid of -1 leaves the group unchanged.
            if (owner != ::geteuid())
                EXPECT_EQ (::chown (path.c_str(), owner, (gid_t) -1), 0) << "the test needs to run as root";
            return path;
        }

        static std::string link (const juce::File& at, const std::string& to)
        {
            const auto path = at.getFullPathName().toStdString();
            // symlink takes the target first and the new link second.
            EXPECT_EQ (::symlink (to.c_str(), path.c_str()), 0);
            return path;
        }
    };
}

TEST (TrustedFile, ProgramsToStart)
{
    // Next, the temporary root is set to 0755 so that a loose root cannot make the own-folder rows
    // fail.
    Scene s;
    ::chmod (s.root.get().getFullPathName().toRawUTF8(), 0755);

    const auto ours = Scene::program (s.own.getChildFile ("ffmpeg"), 0755);
    const auto inShared = Scene::program (s.shared.getChildFile ("ffmpeg"), 0755);

    struct Row { const char* what; std::string path; bool accepted; std::string resolved; };
    // An empty resolved value skips that check. The link rows expect the link's final target,
    // including the two refused ones, so the reported target comes out even on refusal.
    const std::vector<Row> rows {
        { "a link to a root-owned tool",    Scene::link (s.own.getChildFile ("link"), "/usr/bin/ffmpeg"), true, "/usr/bin/ffmpeg" },
        { "the root-owned tool itself",     "/usr/bin/ffmpeg",                                        true,  "/usr/bin/ffmpeg" },
        { "our own tool in our own folder", ours,                                                      true,  ours },
        { "a link to our own tool",         Scene::link (s.own.getChildFile ("link2"), ours),         true,  ours },
        { "in a world-writable folder",     inShared,                                                  false, inShared },
        { "a link into that folder",        Scene::link (s.own.getChildFile ("link3"), inShared),     false, inShared },
        { "in a group-writable folder",     Scene::program (s.group.getChildFile ("ffmpeg"), 0755),   false, {} },
        { "another user's file",            Scene::program (s.own.getChildFile ("theirs"), 0755, anotherUser), false, {} },
        { "a group-writable file",          Scene::program (s.own.getChildFile ("gw"), 0775),         false, {} },
        { "a world-writable file",          Scene::program (s.own.getChildFile ("ww"), 0757),         false, {} },
        { "a folder",                       s.own.getFullPathName().toStdString(),                    false, {} },
        { "nothing there",                  s.own.getChildFile ("missing").getFullPathName().toStdString(), false, {} },
        { "an empty path",                  "",                                                        false, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::string resolved, reason;
        EXPECT_EQ (TrustedFile::checkProgram (row.path, resolved, reason), row.accepted) << reason;
        // A reason is given for every refusal and never on acceptance.
        EXPECT_EQ (reason.empty(), row.accepted) << reason;
        if (! row.resolved.empty())
            EXPECT_EQ (resolved, row.resolved);
    }
}

// Nobody else may be able to put another folder in place of one on the way to
// the program between the check and the start: every folder above the
// program's own passes the rule too, or is sticky as /tmp is.
TEST (TrustedFile, ProgramsUnderALooseFolderHigherUp)
{
    struct Row { const char* what; const char* loose; mode_t mode; uid_t owner; bool accepted; };
    // loose is relative to the temporary root, and "" names the root itself. A loose folder above
    // the program fails the check unless it is sticky, but the sticky exception does not cover the
    // program's own folder.
    const Row rows[] {
        { "nothing loose",                         nullptr,        0755, ::geteuid(), true },
        { "the folder above it world-writable",    "upper",        0777, ::geteuid(), false },
        { "the folder above it group-writable",    "upper",        0775, ::geteuid(), false },
        { "the folder above it another user's",    "upper",        0755, anotherUser, false },
        { "the folder above it sticky, as /tmp",   "upper",        1777, ::geteuid(), true },
        { "a folder two above world-writable",     "",             0777, ::geteuid(), false },
        { "its own folder sticky",                 "upper/bin",    1777, ::geteuid(), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Each row gets a fresh tree, so a mode or owner changed for one row never carries into
        // the next.
        Scene s;
        const auto rootPath = s.root.get().getFullPathName().toStdString();
        ASSERT_EQ (::chmod (rootPath.c_str(), 0755), 0);
        const auto bin = s.root.child ("upper/bin");
        // The 0755 chmods that follow set upper and bin explicitly, so the row's loose folder is
        // the only difference between rows.
        ASSERT_TRUE (bin.createDirectory());
        ::chmod (bin.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
        ::chmod (bin.getFullPathName().toRawUTF8(), 0755);
        const auto tool = Scene::program (bin.getChildFile ("ffmpeg"), 0755);

        if (row.loose != nullptr)
        {
            const auto loose = (rootPath + "/" + row.loose);
            ASSERT_EQ (::chmod (loose.c_str(), row.mode), 0);
            // The chown runs even when the owner is the test user; only the other-user row truly
            // needs root.
            ASSERT_EQ (::chown (loose.c_str(), row.owner, (gid_t) -1), 0) << "the test needs to run as root";
        }

        // Reached by its own path and through a link from a folder of ours.
        for (const auto& path : { tool, Scene::link (s.own.getChildFile ("link"), tool) })
        {
            std::string resolved, reason;
            EXPECT_EQ (TrustedFile::checkProgram (path, resolved, reason), row.accepted) << path << ": " << reason;
            // Both the direct path and the link resolve to the tool, whether the row is accepted
            // or refused.
            EXPECT_EQ (resolved, tool);
        }
    }
}
