// Feeds arbitrary bytes to the library file reader. Besides crashes, hangs and
// sanitizer reports it checks that a tree read completely writes back, as the
// library writes it, to bytes that read again to the same bytes.
#include "library/ValueTreeStreamReader.h"
#include "library/ValueTreeStreamWriter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto first = ValueTreeStreamReader::read (data, size);

    if (! first.complete)
        return 0;

    juce::MemoryOutputStream written;
    ValueTreeStreamWriter::write (first.tree, written);

    const auto second = ValueTreeStreamReader::read (written.getData(), written.getDataSize());

    if (! second.complete)
        std::abort();

    juce::MemoryOutputStream rewritten;
    ValueTreeStreamWriter::write (second.tree, rewritten);

    if (rewritten.getMemoryBlock() != written.getMemoryBlock())
        std::abort();

    return 0;
}
