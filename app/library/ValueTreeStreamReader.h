#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/*  A strict reader of the framework's binary value-tree stream (the format of
    ValueTree::writeToStream), for data that may be damaged or crafted.

    Every count is checked against the bytes that remain and against the
    limits, a stream that ends inside a node, a value of a kind the format does
    not have and bytes left over after the root are damage, and nesting is
    bounded: no input can make it hang, take more than linear time, allocate
    without bound or overflow the stack. On damage it returns what it read up
    to that point and names the nodes that were cut short.

    Type and property names must be text the framework's writer could have
    written; a text value is kept as the bytes it holds, UTF-8 or not (a file
    name that is not UTF-8, as ValueTreeStreamWriter stores it): keep such a
    value away from juce::String's character functions (FileNames).
    Any thread; it keeps no state between calls.
*/
class ValueTreeStreamReader
{
public:
    struct Limits
    {
        /** Deeper nesting of nodes (or of arrays in a value) is damage. */
        int maxDepth = 32;

        /** More properties on one node is damage (setting a property looks at
            those already set, so this bounds the work per byte). */
        int maxPropertiesPerNode = 32;

        /** More children of one node is damage. */
        int maxChildrenPerNode = 1 << 20;

        /** More different type and property names in one stream is damage
            (each new name is kept by the framework for the whole process). */
        int maxNames = 1024;
    };

    struct Result
    {
        /** The tree as far as it could be read; invalid when not even the
            root's type could be read. */
        juce::ValueTree tree;

        /** True when the data was exactly one whole node. */
        bool complete = false;

        /** Why reading stopped early, with the byte offset; empty when complete. */
        juce::String error;

        /** The nodes that were being read when the damage was found, from the
            root inwards. They are part of tree but miss properties or children. */
        std::vector<juce::ValueTree> unfinished;

        /** Where the node ended (or reading stopped), from the start of the data. */
        size_t endOffset = 0;
    };

    /** Reads the data as one tree; bytes after its root are damage. */
    static Result read (const void* data, size_t numBytes, const Limits& limits);
    static Result read (const void* data, size_t numBytes);   // with the default limits

    /** Reads one node that starts at offset; complete when that node was read
        whole, whatever follows it (for finding whole nodes in damaged data). */
    static Result readNodeAt (const void* data, size_t numBytes, size_t offset, const Limits& limits);
};
