#include "platform/FileNames.h"
#include "support/OddNames.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using testing_support::TempFolder;

namespace
{
    /** Whether the text, which starts at a function's name, calls it with a
        single argument. A name not followed by its bracket (a mention in a
        comment) is no call; a call left open at the line's end counts as one
        argument unless a comma came first. */
    bool isCallWithOneArgument (const juce::String& fromName)
    {
        const int open = fromName.indexOfChar ('(');
        if (open < 0 || fromName.substring (0, open).trim().containsChar (' '))
            return false;

        int depth = 0;
        bool inQuotes = false;
        for (auto p = fromName.getCharPointer() + open; ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c == '"')
                inQuotes = ! inQuotes;
            else if (inQuotes)
                continue;
            else if (c == '(')
                ++depth;
            else if (c == ',' && depth == 1)
                return false;
            else if (c == ')' && --depth == 0)
                return true;
        }
        return true;
    }
}

TEST (FileNames, namesAreTakenApartAsBytes)
{
    struct Row { std::string path, extension, shown; };
    const Row rows[] = {
        { "/m/clip.MOV",         ".MOV", "clip.MOV" },
        { "/m/voil\xe0.mov",     ".mov", "voil\xef\xbf\xbd.mov" },   // Latin-1, shown with U+FFFD
        { "/m/\x80\xc0.wav",     ".wav", "\xef\xbf\xbd\xef\xbf\xbd.wav" },
        { "/m/caf\xc3\xa9.wav",  ".wav", "caf\xc3\xa9.wav" },           // UTF-8 stays as it is
        { "/m/noextension",      "",     "noextension" },
        { "/m.d/noextension",    "",     "noextension" },
    };
    for (const auto& row : rows)
    {
        const auto file = FileNames::fromBytes (row.path);
        EXPECT_EQ (file.getFullPathName().toStdString(), row.path);
        EXPECT_EQ (FileNames::extensionOf (file), row.extension) << row.path;
        EXPECT_EQ (FileNames::displayName (file).toStdString(), row.shown) << row.path;
    }
    EXPECT_TRUE (FileNames::hasExtension (FileNames::fromBytes ("/m/voil\xe0.MoV"), "mov"));
    EXPECT_FALSE (FileNames::hasExtension (FileNames::fromBytes ("/m/voil\xe0.mov"), "m4a"));
}

TEST (FileNames, freeNamesCountOnFromABracketedNumber)
{
    TempFolder folder;
    for (const char* taken : { "clip.mov", "clip(3).mov", "clip(4).mov", "notes" })
        ASSERT_TRUE (folder.child (taken).create());

    struct Row { const char* name; const char* expected; };
    const Row rows[] = {
        { "new.mov", "new.mov" }, { "clip.mov", "clip(2).mov" }, { "clip(3).mov", "clip(5).mov" }, { "notes", "notes(2)" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (FileNames::firstFreeChild (folder.get(), row.name).getFileName(), row.expected) << row.name;
}

TEST (FileNames, oddNamesKeepTheirBytesAndShowAsTextEveryJuceFunctionTakes)
{
    for (const auto& odd : testing_support::oddNames())
    {
        SCOPED_TRACE (odd.what);
        const auto name = odd.stem + ".MOV";
        const auto file = FileNames::childOf (FileNames::fromBytes ("/card/DCIM"), name);

        EXPECT_EQ (file.getFullPathName().toStdString(), "/card/DCIM/" + name);
        EXPECT_EQ (FileNames::textFromBytes (name).toStdString(), name);
        EXPECT_EQ (FileNames::stemOf (file), odd.stem);
        EXPECT_TRUE (FileNames::hasExtension (file, "mov"));

        // Shown text is strict UTF-8: juce reads every character back as
        // written, so nothing sized by decoding can come out short.
        for (const auto& shown : { FileNames::displayName (file), FileNames::displayStem (file), FileNames::displayPath (file) })
        {
            const auto bytes = shown.toStdString();
            EXPECT_EQ (juce::CharPointer_UTF8::getBytesRequiredFor (shown.getCharPointer()), bytes.size());
            EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (bytes.c_str())).toStdString(), bytes);
            EXPECT_EQ ((shown.substring (0, 1) + shown.substring (1)).toStdString(), bytes);
        }
        EXPECT_EQ (FileNames::displayName (file).toStdString(), odd.shown + ".MOV");
        EXPECT_EQ (FileNames::displayStem (file).toStdString(), odd.shown);
    }
}

// Everything the program and the plug-ins turn from bytes into text goes
// through a conversion that knows the length: each one-pointer form below
// sizes its copy by decoding and copies to the NUL.
TEST (FileNames, noSourceTurnsBytesIntoTextWithoutTheirLength)
{
    const juce::File root (CORVELA_SOURCE_DIR);
    const char* const unbounded[] = { "fromUTF8", "String (CharPointer_UTF8", "String (juce::CharPointer_UTF8",
                                      "File (CharPointer_UTF8", "File (juce::CharPointer_UTF8" };
    juce::StringArray found;

    for (const char* folder : { "app", "plugins" })
    {
        for (const auto& entry : juce::RangedDirectoryIterator (root.getChildFile (folder), true, "*.cpp;*.h"))
        {
            const auto lines = juce::StringArray::fromLines (entry.getFile().loadFileAsString());
            for (int i = 0; i < lines.size(); ++i)
                for (const char* call : unbounded)
                    if (const auto at = lines[i].indexOf (call); at >= 0 && isCallWithOneArgument (lines[i].substring (at)))
                        found.add (entry.getFile().getRelativePathFrom (root) + ":" + juce::String (i + 1) + ": " + lines[i].trim());
        }
    }

    EXPECT_TRUE (found.isEmpty()) << found.joinIntoString ("\n");
}
