/*
 * Checks that folder listing and tree removal work on entry names that are not valid UTF-8. The
 * listing test compares the name bytes and kind of every entry it made against what
 * `FolderEntries::list` returns. The removal test checks that `removeTree` deletes a tree of odd
 * names without following a link out of it, and reports success when nothing is left. A final test
 * scans the program's sources, with comments blanked, for the framework's folder-walking names.
 */
#include "platform/FolderEntries.h"
#include "support/OddNames.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempFolder;

namespace
{
    // gtest `ASSERT_*` inside a void helper returns only from the helper, so a failed create is
    // reported but the calling test carries on.
    void makeFile (const std::string& path)
    {
        ASSERT_TRUE (testing_support::createFile (path)) << path;
    }

    // `lstat` does not follow links, so a link counts as existing even when its target is gone,
    // and a link is never mistaken for its target.
    bool exists (const std::string& path)
    {
        struct stat info {};
        return ::lstat (path.c_str(), &info) == 0;
    }
}

TEST (FolderEntries, everyEntryComesBackUnderItsOwnBytesWithItsKind)
{
    TempFolder folder;
    const auto top = folder.get().getFullPathName().toStdString();
    // Comparing the two maps whole means `list` must return exactly these entries with these
    // kinds: no extras, none missing, no name re-encoded.
    std::map<std::string, FolderEntries::Kind> made;

    for (const auto& card : testing_support::cardNames())
    {
        makeFile (top + "/" + card.name);
        made[card.name] = FolderEntries::Kind::file;
    }
    ASSERT_EQ (::mkdir ((top + "/card \xc3").c_str(), 0700), 0);   // a folder's name ending in a lone 0xc3
    made["card \xc3"] = FolderEntries::Kind::folder;
    // The link's target does not exist, so it must be listed as a link, not resolved to a file.
    ASSERT_EQ (::symlink ("caf\xe9.mov", (top + "/link \x80").c_str()), 0);
    made["link \x80"] = FolderEntries::Kind::link;

    std::map<std::string, FolderEntries::Kind> listed;
    for (const auto& entry : FolderEntries::list (top))
        listed[entry.name] = entry.kind;

    EXPECT_EQ (listed, made);
    // A folder that does not exist lists as empty rather than failing.
    EXPECT_TRUE (FolderEntries::list (top + "/none").empty());
}

TEST (FolderEntries, aTreeOfOddNamesIsRemovedWithoutFollowingItsLinks)
{
    TempFolder folder;
    const auto top = folder.get().getFullPathName().toStdString();
    const auto outside = top + "/outside";
    const auto tree = top + "/tree \xe9";
    ASSERT_EQ (::mkdir (outside.c_str(), 0700), 0);
    makeFile (outside + "/kept.mov");
    ASSERT_EQ (::mkdir (tree.c_str(), 0700), 0);
    ASSERT_EQ (::mkdir ((tree + "/inner \xc3").c_str(), 0700), 0);
    for (const auto& card : testing_support::cardNames())
    {
        makeFile (tree + "/" + card.name);
        makeFile (tree + "/inner \xc3/" + card.name);
    }
    // If `removeTree` descended through this link, it would delete "kept.mov" in the outside
    // folder, which the test checks is still there.
    ASSERT_EQ (::symlink (outside.c_str(), (tree + "/link to outside").c_str()), 0);

    EXPECT_TRUE (FolderEntries::removeTree (tree));
    EXPECT_FALSE (exists (tree));
    EXPECT_TRUE (exists (outside + "/kept.mov"));
    EXPECT_TRUE (FolderEntries::removeTree (tree)) << "nothing there is nothing left";
}

namespace
{
    /** The source with its comments blanked out (lines kept where they were). */
    std::string withoutComments (const std::string& text)
    {
        // Works on a copy and overwrites comment characters with blanks, keeping newlines so that
        // the reported line numbers stay right.
        std::string code (text);
        for (size_t i = 0; i + 1 < code.size(); ++i)
        {
            if (code[i] == '"')
            {
                // Skips a string literal so a "//" inside quotes is not taken for a comment; a
                // backslash skips the next character, and a literal ends at a newline if it is
                // left open.
                for (++i; i < code.size() && code[i] != '"' && code[i] != '\n'; ++i)
                    if (code[i] == '\\')
                        ++i;
                continue;
            }
            const bool line = code.compare (i, 2, "//") == 0, block = code.compare (i, 2, "/*") == 0;
            if (! line && ! block)
                continue;
            const auto end = line ? code.find ('\n', i) : code.find ("*/", i + 2);
            const auto stop = end == std::string::npos ? code.size() : end + (block ? 2 : 0);
            for (auto k = i; k < stop; ++k)
                if (code[k] != '\n')
                    code[k] = ' ';
            // The loop's `++i` then resumes scanning right after the comment.
            i = stop - 1;
        }
        return code;
    }
}

// Every folder the program reads goes through FolderEntries: the framework's
// walk (behind these names) overruns the heap on a name that is not UTF-8,
// and its file choosers read folders with it. Their colour ids are no walk.
TEST (FolderEntries, noSourceReadsAFolderThroughTheFrameworksWalk)
{
    const juce::File root (CORVELA_SOURCE_DIR);
    // The word boundaries keep longer identifiers from matching. The negative lookahead lets a
    // colour-id constant such as "Name::somethingColourId" pass, since it reads no folder.
    const std::regex frameworkWalk (R"(\b(DirectoryIterator|RangedDirectoryIterator|findChildFiles|getNumberOfChildFiles|)"
                                    R"(deleteRecursively|copyDirectoryTo|containsSubDirectories|DirectoryContentsList|)"
                                    R"(FileBrowserComponent|FileChooserDialogBox|FileChooser|FileTreeComponent|FileListComponent)\b)"
                                    R"((?!::\w*ColourId))");
    juce::StringArray found;

    for (const char* area : { "app", "plugins" })
    {
        juce::Array<juce::File> sources;
        // Only the app and plugin sources are scanned, so this test's own use of `findChildFiles`
        // is not flagged.
        root.getChildFile (area).findChildFiles (sources, juce::File::findFiles, true, "*.cpp;*.h");
        for (const auto& source : sources)
        {
            const auto lines = juce::StringArray::fromLines (juce::String (withoutComments (source.loadFileAsString().toStdString())));
            for (int i = 0; i < lines.size(); ++i)
                if (std::regex_search (lines[i].toStdString(), frameworkWalk))
                    found.add (source.getRelativePathFrom (root) + ":" + juce::String (i + 1) + ": " + lines[i].trim());
        }
    }

    EXPECT_TRUE (found.isEmpty()) << found.joinIntoString ("\n");
}
