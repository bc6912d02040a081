#pragma once

#include "library/Asset.h"

/** A media file of the library: a ".mov", ".m4a" or ".wav" clip on disk. */
class FileAsset final : public Asset
{
public:
    static constexpr int typeCode = Asset::makeTypeCode ('f', 'i', 'l', 'a');

    /** An item with no file and an empty name, filled by readFrom. */
    FileAsset();

    /** An item for the file, named after it (with extension). */
    explicit FileAsset (const juce::File& file);

    int getType() const override    { return typeCode; }

    void writeTo (juce::ValueTree& node) const override;
    void readFrom (const juce::ValueTree& node) override;

    juce::File getFile() const      { return file; }

    /** Points the item at the file; its built-in picture, shown while it has
        no picture of its own, is that of the file's kind (video for ".mov",
        else audio). */
    void setFile (const juce::File& newFile);

    /** Renames the media file on disk within its folder, keeping its own
        extension whatever extension newName carries. A name already taken by
        another file gets a bracketed number ("take(2).mov"); an existing file
        is never replaced. On success newName becomes the file name used. The
        item's display name and thumbnail are left alone. On failure nothing
        changes and errorText (when given) says why. */
    bool rename (juce::String& newName, juce::String* errorText = nullptr);

private:
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileAsset)
};
