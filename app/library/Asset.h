#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_data_structures/juce_data_structures.h>

/*  A library item: a media file or an album.

    Assets belong to the message thread: the collection that owns them, the
    views and the thumbnail results all touch them there.
*/
class Asset
{
public:
    explicit Asset (const juce::String& name);
    virtual ~Asset();

    /** The four-character type code of the class. */
    virtual int getType() const = 0;

    virtual void writeTo (juce::ValueTree& node) const;
    virtual void readFrom (const juce::ValueTree& node);

    int getAssetId() const                      { return id; }
    juce::String getName() const                { return name; }
    void setName (const juce::String& newName)  { name = newName; }

    juce::File getThumbnailFile() const         { return thumbnail; }
    juce::Image getThumbnailImage() const       { return thumbnailImage; }

    /** Takes the picture from the file (read as ThumbnailFiles::read does); a
        missing file or an empty path changes nothing. A file that does not
        decode gives a null picture. */
    void setThumbnail (const juce::File& file);

    /** As setThumbnail, with the picture already decoded from that file (by a
        worker thread, so the message thread does not decode it again). */
    void setThumbnail (const juce::File& file, const juce::Image& picture);

    juce::int64 getImportTime() const           { return importTime; }

    static constexpr int makeTypeCode (char a, char b, char c, char d)
    {
        return (int) (((unsigned) (unsigned char) a << 24) | ((unsigned) (unsigned char) b << 16)
                      | ((unsigned) (unsigned char) c << 8) | (unsigned) (unsigned char) d);
    }

protected:
    /** The file a path read from the library names: a UTF-8 path as the
        framework reads it, any other by its bytes; an empty File when the
        path is empty or not absolute. */
    static juce::File storedPath (const juce::String& stored);

    juce::File thumbnail;
    juce::Image thumbnailImage;

private:
    void setId (int newId);

    int id;
    juce::String name;
    juce::int64 importTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Asset)
};

namespace AssetProperties
{
    static const juce::Identifier type     { "type" };
    static const juce::Identifier id       { "id" };
    static const juce::Identifier name     { "name" };
    static const juce::Identifier thumbUrl { "thumburl" };
    static const juce::Identifier importMs { "importms" };
    static const juce::Identifier url      { "url" };
}
