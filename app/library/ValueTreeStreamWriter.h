#pragma once

#include <juce_data_structures/juce_data_structures.h>

/*  Writes a tree in the framework's binary value-tree stream format (what
    ValueTree::writeToStream writes and ValueTree::readFromStream reads), with
    one difference: a text is stored as the very bytes it holds. The
    framework's writer decodes each text and encodes it again, so a file name
    that is not UTF-8, kept in a String as its own bytes, came out as other
    characters (a Latin-1 "caf\xe9.MOV" as "caf\t.MOV") or was cut short at a
    byte that decodes to NUL. Text that is UTF-8 comes out byte for byte as
    the framework writes it. Any thread; no state.
*/
namespace ValueTreeStreamWriter
{
    void write (const juce::ValueTree& tree, juce::OutputStream& output);
}
