#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_data_structures/juce_data_structures.h>

#include "library/ThumbnailFiles.h"

/*  A library item: a media file or an album.

    An item holds the path of its thumbnail, not the decoded picture: that is
    read when the library screen shows the item and kept, a bounded number of
    them, in the thumbnail cache.

    Assets belong to the message thread: the collection that owns them, the
    views and the thumbnail results all touch them there (an import fills in
    its new items on its own thread before it hands them over).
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

    /** Whether the picture of the item comes from its thumbnail file. */
    enum class ThumbnailState
    {
        none,       // no file, or it gave no picture: the built-in picture shows
        unchecked,  // named by the library file and not read yet
        decodes     // it gave a picture
    };

    ThumbnailState getThumbnailState() const    { return thumbnailState; }

    /** The picture shown for the item, at the library's size: its thumbnail
        file's once that is known to decode (read from the file again when
        the thumbnail cache no longer holds it), else the built-in picture. */
    juce::Image getThumbnailImage() const;

    /** Without reading anything: the picture of its thumbnail file that the
        thumbnail cache holds, with the width it was decoded for; a null image
        when there is none. Message thread. */
    juce::Image findCachedThumbnail (int& decodedForWidth) const;

    /** The built-in picture of its kind: shown until its own is read, and
        when it has none. */
    juce::Image getBuiltInPicture() const       { return builtInPicture; }

    /** Takes the picture from the file (read as ThumbnailFiles::read does); a
        missing file or an empty path changes nothing. */
    void setThumbnail (const juce::File& file);

    /** As setThumbnail, with the picture already decoded from that file for
        at least decodedForWidth pixels (by a worker thread, so the message
        thread does not decode it again), which goes to the thumbnail cache. */
    void setThumbnail (const juce::File& file, juce::Image picture,
                       int decodedForWidth = ThumbnailFiles::minDecodedWidth);

    /** Its thumbnail file was read and gave no picture: the built-in picture
        shows from now on; the path is kept. */
    void setThumbnailUnreadable();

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
    // Shared through the image cache: every item of a kind holds the same one.
    juce::Image builtInPicture;

private:
    void setId (int newId);

    // The item's key in the thumbnail cache: unlike an id, never the key of
    // another item.
    const juce::uint64 pictureKey;
    ThumbnailState thumbnailState = ThumbnailState::none;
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
