/*
 * Parses the framework's binary value-tree stream by hand, with a Parser that moves one byte
 * pointer forward through the caller's buffer. read and readNodeAt each build a Parser over the
 * whole buffer and call run, which reads one node through readNode. readNode reads a type name, a
 * property count, the properties (via readName and readVar) and a child count, then reads the
 * children recursively. Every count passes through readCount, which bounds it by the bytes left
 * and by a limit. fail keeps only the first error, and path keeps the nodes still open, so a
 * failed parse reports both the damage and where it was found.
 */
#include "library/ValueTreeStreamReader.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace
{
    // Value markers of the framework's var stream format.
    enum Marker : juce::uint8
    {
        markerInt       = 1,
        markerBoolTrue  = 2,
        markerBoolFalse = 3,
        markerDouble    = 4,
        markerString    = 5,
        markerInt64     = 6,
        markerArray     = 7,
        markerBinary    = 8,
        markerUndefined = 9
    };

    // The fewest bytes a property (name char, zero, empty value) and a child
    // node (type char, zero, two zero counts) can take; counts that need more
    // than what remains are damage.
    constexpr size_t minPropertyBytes = 3;
    constexpr size_t minNodeBytes = 4;

    // Text as the framework's writer leaves it: each character, decoded the way
    // the framework decodes, encodes back to the very same bytes. The writer
    // re-encodes every character it stores, so all it writes passes (lone
    // surrogates and values past U+10FFFF too, which a file name can bring in),
    // while bytes it never writes would not be kept as read. text[length] is
    // the text's zero byte, so decoding stops there.
    bool isFrameworkText (const char* text, size_t length)
    {
        juce::CharPointer_UTF8 reader (text);
        const char* const end = text + length;

        while (reader.getAddress() < end)
        {
            const char* const charStart = reader.getAddress();

            // Plain ASCII (nearly all of a library) is stored as it is.
            if ((unsigned char) *charStart < 0x80 && *charStart != 0)
            {
                ++reader;
                continue;
            }

            // A character that does not start with plain ASCII is decoded and encoded again. If a
            // two-byte sequence decodes to a character the writer would store in one byte,
            // numBytes is 1 against the 2 bytes read, and the text is rejected.
            const juce::juce_wchar c = reader.getAndAdvance();
            char encoded[8] = {};
            juce::CharPointer_UTF8 writer (encoded);
            writer.write (c);

            const auto numBytes = (size_t) (writer.getAddress() - encoded);

            // A character that decodes to zero inside the length is rejected as well, because the
            // writer's text ends at its first zero byte.
            if (c == 0 || numBytes != (size_t) (reader.getAddress() - charStart)
                || std::memcmp (encoded, charStart, numBytes) != 0)
                return false;
        }

        return true;
    }

    // Holds one parse. pos only moves forward between start and end. error holds the first
    // failure, and path is the stack of nodes readNode has opened but not finished.
    class Parser
    {
    public:
        Parser (const juce::uint8* data, size_t size, const ValueTreeStreamReader::Limits& readLimits)
            : start (data), pos (data), end (data + size), limits (readLimits), maxDepth (readLimits.maxDepth)
        {
        }

        // offset is where the node starts. wholeData asks that the node end exactly at end. On
        // failure, tree still holds every node readNode attached before the damage.
        ValueTreeStreamReader::Result run (size_t offset, bool wholeData)
        {
            ValueTreeStreamReader::Result result;
            pos = start + offset;

            if (readNode (0, result.tree))
            {
                // For example, with 10 bytes of data and a node that ends at byte 8, read reports
                // "2 bytes after the end of the tree at byte 8", while readNodeAt reports
                // complete.
                result.complete = ! wholeData || pos == end;

                if (! result.complete)
                    result.error = juce::String ((juce::int64) (end - pos)) + " bytes after the end of the tree at byte "
                                   + juce::String ((juce::int64) (pos - start));
            }
            else
            {
                result.error = error;
                result.unfinished = path;
            }

            // endOffset is set on both paths, so a caller scanning damaged data can go on from
            // where reading stopped.
            result.endOffset = (size_t) (pos - start);
            return result;
        }

    private:
        // Only the first message is kept, so the failing returns of the outer calls do not replace
        // the offset of the real damage. It always returns false, so callers can write return fail
        // (...).
        bool fail (const char* what)
        {
            if (error.isEmpty())
                error = juce::String (what) + " at byte " + juce::String ((juce::int64) (pos - start));
            return false;
        }

        // pos must not be past limit. limit is end, or an array's end inside a value.
        size_t remaining (const juce::uint8* limit) const   { return (size_t) (limit - pos); }

        // A size byte whose low seven bits give the number of magnitude bytes (at most 4, least
        // significant first) and whose top bit marks a negative value. For example, 0x82 0x2C 0x01
        // gives magnitude 300 and value -300.
        bool readCompressedInt (const juce::uint8* limit, int& value)
        {
            if (pos >= limit)
                return fail ("unexpected end of data");

            const juce::uint8 sizeByte = *pos++;
            const size_t numBytes = sizeByte & 0x7f;

            if (numBytes > 4)
                return fail ("bad number");

            if (remaining (limit) < numBytes)
                return fail ("unexpected end of data");

            juce::uint32 magnitude = 0;

            for (size_t i = 0; i < numBytes; ++i)
                magnitude |= (juce::uint32) pos[i] << (8 * i);

            pos += numBytes;
            // The negation happens in 64 bits, where it cannot overflow for any four-byte
            // magnitude.
            const auto wide = (juce::int64) magnitude;
            value = (int) ((sizeByte & 0x80) != 0 ? -wide : wide);
            return true;
        }

        // A count that could not fit in the bytes left, at minBytesEach bytes per entry, fails
        // before anything is allocated or looped over. For example, 20 bytes left at 3 bytes each
        // allows at most 6 properties, so a count of 7 fails.
        bool readCount (const juce::uint8* limit, size_t minBytesEach, int maxCount, int& count)
        {
            if (! readCompressedInt (limit, count))
                return false;

            if (count < 0)
                return fail ("negative count");

            if ((size_t) count > remaining (limit) / minBytesEach)
                return fail ("count larger than the data");

            if (count > maxCount)
                return fail ("count above the limit");

            return true;
        }

        // Names repeat all through a stream: each is checked and made an
        // Identifier once.
        bool readName (juce::Identifier& name)
        {
            // Names only occur in nodes, so the search for the terminating zero runs to the end of
            // the data.
            const auto* zero = static_cast<const juce::uint8*> (std::memchr (pos, 0, remaining (end)));

            if (zero == nullptr)
                return fail ("unterminated text");

            // The key points into the data, which outlives the parse.
            const std::string_view raw (reinterpret_cast<const char*> (pos), (size_t) (zero - pos));

            // An empty name becomes a null Identifier and is not cached. readNode rejects it both
            // as a type and as a property name.
            if (raw.empty())
            {
                name = {};
                pos = zero + 1;
                return true;
            }

            // The cache is keyed by the raw bytes. Only the first occurrence of a name is decoded,
            // checked by makeText and counted against maxNames.
            auto found = names.find (raw);

            if (found == names.end())
            {
                // The limit is checked before a new Identifier is made, so a stream cannot add
                // more than maxNames distinct names.
                if ((int) names.size() >= limits.maxNames)
                    return fail ("too many different names");

                juce::String text;

                if (! makeText (pos, raw.size(), text))
                    return false;

                found = names.emplace (raw, juce::Identifier (text)).first;
            }

            name = found->second;
            pos = zero + 1;
            return true;
        }

        bool makeText (const juce::uint8* bytes, size_t length, juce::String& text)
        {
            const auto* chars = reinterpret_cast<const char*> (bytes);

            // Names are held to the writer's own encoding, unlike value text, which bytesAsText
            // keeps unchecked.
            if (! isFrameworkText (chars, length))
                return fail ("malformed text");

            text = juce::String::fromUTF8 (chars, (int) length);
            return true;
        }

        // A value's text is kept as the bytes it is, valid UTF-8 or not: the
        // library stores a file name that is not UTF-8 as its own bytes, and
        // only those bytes name the file again. The framework's reader keeps
        // them the same way (its text from a length).
        static juce::String bytesAsText (const juce::uint8* bytes, size_t length)
        {
            const auto* chars = reinterpret_cast<const char*> (bytes);
            return juce::String (juce::CharPointer_UTF8 (chars), juce::CharPointer_UTF8 (chars + length));
        }

        template <typename Number>
        bool readFixed (size_t payload, Number& number)
        {
            // readVar has already checked that the whole payload fits before its limit, so copying
            // sizeof (Number) bytes stays inside the data. memcpy avoids an unaligned read, and
            // the swap turns the stream's little-endian order into the host's.
            if (payload != sizeof (Number))
                return fail ("bad value size");

            std::memcpy (&number, pos, sizeof (Number));
            number = juce::ByteOrder::swapIfBigEndian (number);
            pos += sizeof (Number);
            return true;
        }

        // A value is a compressed size covering its marker byte plus its payload. A size of zero
        // means a void value with no marker at all.
        bool readVar (const juce::uint8* limit, int depth, juce::var& value)
        {
            int numBytes = 0;

            if (! readCompressedInt (limit, numBytes))
                return false;

            if (numBytes < 0)
                return fail ("negative value size");

            if (numBytes == 0)
            {
                value = juce::var();
                return true;
            }

            // This check bounds every payload read in the switch below.
            if ((size_t) numBytes > remaining (limit))
                return fail ("value larger than the data");

            const juce::uint8 marker = *pos++;
            // For example, a size of 5 with markerInt leaves a payload of 4, which matches int32.
            // A size of 9 with the same marker fails with "bad value size".
            const size_t payload = (size_t) numBytes - 1;
            const auto* valueEnd = pos + payload;

            switch (marker)
            {
                case markerInt:
                {
                    juce::int32 n = 0;
                    if (! readFixed (payload, n)) return false;
                    value = (int) n;
                    return true;
                }
                case markerInt64:
                {
                    juce::int64 n = 0;
                    if (! readFixed (payload, n)) return false;
                    value = n;
                    return true;
                }
                case markerDouble:
                {
                    // The double is read as 64-bit integer bits so the byte swap works on an
                    // integer, then copied into the double.
                    juce::uint64 bits = 0;
                    if (! readFixed (payload, bits)) return false;
                    double d;
                    std::memcpy (&d, &bits, sizeof (d));
                    value = d;
                    return true;
                }
                case markerBoolTrue:
                case markerBoolFalse:
                    if (payload != 0)
                        return fail ("bad value size");
                    value = (marker == markerBoolTrue);
                    return true;

                case markerString:
                {
                    // The framework keeps the text up to the first zero byte.
                    const auto* zero = static_cast<const juce::uint8*> (std::memchr (pos, 0, payload));

                    if (zero == nullptr)
                        return fail ("unterminated text");

                    value = bytesAsText (pos, (size_t) (zero - pos));
                    // Bytes after the first zero but inside the payload are skipped.
                    pos = valueEnd;
                    return true;
                }
                case markerBinary:
                    value = juce::MemoryBlock (pos, payload);
                    pos = valueEnd;
                    return true;

                case markerArray:
                    // The array's declared end becomes the limit for its items, so no item can
                    // read past the size its value gave.
                    return readArray (valueEnd, depth, value);

                case markerUndefined:
                    // Written for an undefined value, read as void, as the
                    // framework's reader does.
                    if (payload != 0)
                        return fail ("bad value size");
                    value = juce::var();
                    return true;

                default:
                    // The framework's writer has no other kinds: the marker
                    // itself is damaged.
                    return fail ("unknown value type");
            }
        }

        // Arrays count toward the same depth as nodes, one level per nested array.
        bool readArray (const juce::uint8* arrayEnd, int depth, juce::var& value)
        {
            if (depth + 1 > maxDepth)
                return fail ("nesting too deep");

            int count = 0;

            // Each item takes at least one byte (its size), and arrayEnd already bounds the count,
            // so no separate limit applies.
            if (! readCount (arrayEnd, 1, std::numeric_limits<int>::max(), count))
                return false;

            juce::Array<juce::var> items;
            items.ensureStorageAllocated (count);

            for (int i = 0; i < count; ++i)
            {
                juce::var item;

                if (! readVar (arrayEnd, depth + 1, item))
                    return false;

                items.add (std::move (item));
            }

            // The items must use up exactly the declared size. A shorter array leaves bytes that
            // would otherwise be read as the next property.
            if (pos != arrayEnd)
                return fail ("array size mismatch");

            value = std::move (items);
            return true;
        }

        bool readNode (int depth, juce::ValueTree& node)
        {
            // The root is depth 0, so with maxDepth 32 a node at depth 32 still reads and its
            // child at 33 fails.
            if (depth > maxDepth)
                return fail ("nesting too deep");

            juce::Identifier type;

            if (! readName (type))
                return false;

            if (type.isNull())
                return fail ("node without a type");

            node = juce::ValueTree (type);
            // The node is pushed as soon as it exists, so any failure below it leaves it listed as
            // unfinished.
            path.push_back (node);

            int numProperties = 0;

            if (! readCount (end, minPropertyBytes, limits.maxPropertiesPerNode, numProperties))
                return false;

            for (int i = 0; i < numProperties; ++i)
            {
                juce::Identifier name;

                if (! readName (name))
                    return false;

                if (name.isNull())
                    return fail ("property without a name");

                juce::var value;

                if (! readVar (end, depth, value))
                    return false;

                // A repeated property name replaces the earlier value.
                node.setProperty (name, value, nullptr);
            }

            int numChildren = 0;

            if (! readCount (end, minNodeBytes, limits.maxChildrenPerNode, numChildren))
                return false;

            for (int i = 0; i < numChildren; ++i)
            {
                juce::ValueTree child;
                const bool ok = readNode (depth + 1, child);

                // A child whose type was read is attached even when it failed, so the partial
                // result keeps the damaged subtree. The failure then propagates upward.
                if (child.isValid())
                    node.appendChild (child, nullptr);

                if (! ok)
                    return false;
            }

            // Reached only when the node was read whole, so after a failure path holds exactly the
            // unfinished nodes.
            path.pop_back();
            return true;
        }

        const juce::uint8* const start;
        const juce::uint8* pos;
        const juce::uint8* const end;
        const ValueTreeStreamReader::Limits limits;
        const int maxDepth;
        juce::String error;
        std::vector<juce::ValueTree> path;
        // The keys are views into the caller's data, which stays alive for the whole Parser.
        std::unordered_map<std::string_view, juce::Identifier> names;
    };
}

ValueTreeStreamReader::Result ValueTreeStreamReader::read (const void* data, size_t numBytes, const Limits& limits)
{
    // Null or empty data gives an invalid tree, the error "no data" and endOffset 0.
    if (data == nullptr || numBytes == 0)
    {
        Result empty;
        empty.error = "no data";
        return empty;
    }

    return Parser (static_cast<const juce::uint8*> (data), numBytes, limits).run (0, true);
}

ValueTreeStreamReader::Result ValueTreeStreamReader::read (const void* data, size_t numBytes)
{
    return read (data, numBytes, Limits());
}

ValueTreeStreamReader::Result ValueTreeStreamReader::readNodeAt (const void* data, size_t numBytes, size_t offset,
                                                                 const Limits& limits)
{
    // An offset at or past the end gives "no data", with endOffset equal to the offset.
    if (data == nullptr || offset >= numBytes)
    {
        Result empty;
        empty.error = "no data";
        empty.endOffset = offset;
        return empty;
    }

    return Parser (static_cast<const juce::uint8*> (data), numBytes, limits).run (offset, false);
}
