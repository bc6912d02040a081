#pragma once

#include "library/AssetCollection.h"

/*  "Assets.db": the library's All Media items and albums in the library
    folder, stored as the framework's binary value-tree stream (root
    "AssetLibrary" with the children "Assets" and "Albums").

    Loading reads the whole file and parses it strictly, in time linear in its
    size: a damaged file gives every item that still reads whole and is copied
    aside before any save can replace it. When the file cannot be examined or
    read and is not kept elsewhere, saving is refused until a later load
    succeeds, so an empty library never replaces an unreadable one. Saving
    writes a temporary file and renames it into place, so the file on disk is
    always either the old or the new library; temporary files that a killed
    save left behind are removed by the next load.

    Message thread (it fills and reads collections).
*/
namespace LibraryDatabase
{
    static constexpr const char* fileName = "Assets.db";

    /** A larger file is not read as a library (it is moved aside). */
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    /** The database file of a library folder; an empty File when the path is
        empty or not absolute (nothing is ever read or written then). */
    juce::File fileFor (const juce::String& libraryPath);

    struct LoadResult
    {
        /** False when the file could not be read at all (see errorText). */
        bool ok = true;

        /** The file was damaged; the items that could be read were kept. */
        bool damaged = false;

        /** Something the user must hear about; shown once per damaged file
            (a file already kept aside is not reported again). */
        bool shouldTellUser = false;

        /** Where the original damaged file was kept. */
        juce::File preservedCopy;

        /** False when saving would replace a library that could not be read
            and is kept nowhere else: save() refuses until a later load of
            the same file succeeds. */
        bool canSave = true;

        /** For the user (translated), when shouldTellUser or not ok. */
        juce::String message;

        /** Technical detail: where and why reading stopped. */
        juce::String detail;
    };

    /** Empties both collections and fills them from the folder's file. Only
        a missing file is an empty library: it is created empty (with its
        folders). Any other failure to examine or read the file is reported
        (ok false, message). Each collection tells its listeners once. */
    LoadResult load (const juce::String& libraryPath, AssetCollection& allMedia, AssetCollection& albums);

    /** Writes both collections to the folder's file, replacing it only after a
        complete write. False with errorText (translated) on failure, in which
        case the old file is untouched; also false while the last load of that
        file said canSave false. */
    bool save (const juce::String& libraryPath, const AssetCollection& allMedia,
               const AssetCollection& albums, juce::String& errorText);

    /** The tree and its bytes as they are stored. */
    juce::ValueTree makeTree (const AssetCollection& allMedia, const AssetCollection& albums);
    juce::MemoryBlock serialise (const AssetCollection& allMedia, const AssetCollection& albums);

    /** Fills the collections from a tree read from the file (without clearing
        them first). */
    void readTree (const juce::ValueTree& root, AssetCollection& allMedia, AssetCollection& albums);
}
