#include "library/ValueTreeStreamWriter.h"

#include <cstring>

namespace
{
    constexpr juce::uint8 stringValueMarker = 5;   // the framework's var stream marker

    // A String keeps its bytes as given when it is made with their length, so
    // its own buffer up to the NUL is what the file must hold.
    void writeTextBytes (const juce::String& text, juce::OutputStream& output)
    {
        const char* bytes = text.toRawUTF8();
        output.write (bytes, std::strlen (bytes) + 1);
    }

    void writeValue (const juce::var& value, juce::OutputStream& output)
    {
        if (! value.isString())
        {
            value.writeToStream (output);
            return;
        }

        const auto text = value.toString();
        const auto numBytes = std::strlen (text.toRawUTF8()) + 1;
        output.writeCompressedInt ((int) numBytes + 1);
        output.writeByte ((char) stringValueMarker);
        writeTextBytes (text, output);
    }
}

namespace ValueTreeStreamWriter
{
    void write (const juce::ValueTree& tree, juce::OutputStream& output)
    {
        if (! tree.isValid())
        {
            // As the framework writes a missing node: an empty type, no
            // properties, no children.
            output.writeByte (0);
            output.writeCompressedInt (0);
            output.writeCompressedInt (0);
            return;
        }

        writeTextBytes (tree.getType().toString(), output);
        output.writeCompressedInt (tree.getNumProperties());

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            writeTextBytes (name.toString(), output);
            writeValue (tree.getProperty (name), output);
        }

        output.writeCompressedInt (tree.getNumChildren());

        for (const auto& child : tree)
            write (child, output);
    }
}
