// Which programs the program may start: the file a path comes to, and its
// folder, may be changed by nobody but root and the user running it.
#include "platform/TrustedFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr uid_t anotherUser = 65534;   // "nobody"

    struct Scene
    {
        testing_support::TempFolder root;
        juce::File own = folder ("own", 0755), shared = folder ("shared", 0777), group = folder ("group", 0775);

        juce::File folder (const char* name, mode_t mode)
        {
            const auto f = root.child (name);
            f.createDirectory();
            ::chmod (f.getFullPathName().toRawUTF8(), mode);
            return f;
        }

        static std::string program (const juce::File& file, mode_t mode, uid_t owner = ::geteuid())
        {
            file.replaceWithText ("#!/bin/sh\nexit 0\n");
            const auto path = file.getFullPathName().toStdString();
            ::chmod (path.c_str(), mode);
            if (owner != ::geteuid())
                EXPECT_EQ (::chown (path.c_str(), owner, (gid_t) -1), 0) << "the test needs to run as root";
            return path;
        }

        static std::string link (const juce::File& at, const std::string& to)
        {
            const auto path = at.getFullPathName().toStdString();
            EXPECT_EQ (::symlink (to.c_str(), path.c_str()), 0);
            return path;
        }
    };
}

TEST (TrustedFile, ProgramsToStart)
{
    Scene s;
    ::chmod (s.root.get().getFullPathName().toRawUTF8(), 0755);

    const auto ours = Scene::program (s.own.getChildFile ("ffmpeg"), 0755);
    const auto inShared = Scene::program (s.shared.getChildFile ("ffmpeg"), 0755);

    struct Row { const char* what; std::string path; bool accepted; std::string resolved; };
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
        EXPECT_EQ (reason.empty(), row.accepted) << reason;
        if (! row.resolved.empty())
            EXPECT_EQ (resolved, row.resolved);
    }
}
