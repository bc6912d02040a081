// Feeds arbitrary bytes to the library file reader. Besides crashes, hangs and
// sanitizer reports it checks that a tree read completely writes back to bytes
// that read again to the same bytes.
#include "library/ValueTreeStreamReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto first = ValueTreeStreamReader::read (data, size);

    if (! first.complete)
        return 0;

    juce::MemoryOutputStream written;
    first.tree.writeToStream (written);

    const auto second = ValueTreeStreamReader::read (written.getData(), written.getDataSize());

    if (! second.complete)
        std::abort();

    juce::MemoryOutputStream rewritten;
    second.tree.writeToStream (rewritten);

    if (rewritten.getMemoryBlock() != written.getMemoryBlock())
        std::abort();

    return 0;
}
