#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/*  A strict reader of the framework's binary value-tree stream (the format of
    ValueTree::writeToStream), for data that may be damaged.

    Every count is checked against the bytes that remain, a stream that ends
    inside a node is damage, and nesting is bounded, so no input can make it
    hang, allocate without bound or overflow the stack. On damage it returns
    what it read up to that point and names the nodes that were cut short.
    Bytes after the root node are ignored, as the framework's reader does.
    Any thread; it keeps no state between calls.
*/
class ValueTreeStreamReader
{
public:
    struct Result
    {
        /** The tree as far as it could be read; invalid when not even the
            root's type could be read. */
        juce::ValueTree tree;

        /** True when the whole root node was read. */
        bool complete = false;

        /** Why reading stopped early, with the byte offset; empty when complete. */
        juce::String error;

        /** The nodes that were being read when the damage was found, from the
            root inwards. They are part of tree but miss properties or children. */
        std::vector<juce::ValueTree> unfinished;
    };

    /** Deeper nesting than this is treated as damage. */
    static constexpr int defaultMaxDepth = 32;

    static Result read (const void* data, size_t numBytes, int maxDepth = defaultMaxDepth);
};
