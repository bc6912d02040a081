#include "library/LibraryDatabase.h"

#include "platform/SafeFiles.h"
#include "library/ValueTreeStreamReader.h"

namespace
{
    const juce::Identifier rootType   { "AssetLibrary" };
    const juce::Identifier assetsType { "Assets" };
    const juce::Identifier albumsType { "Albums" };
    const juce::Identifier itemType   { "Asset" };

    // Far above any real library (100,000 items take about 20 MB).
    constexpr juce::int64 maxFileBytes = 1024 * 1024 * 1024;

    constexpr const char* sideCopyPrefix = "Assets-damaged";
    constexpr const char* sideCopySuffix = ".db";

    // A damaged file already kept aside with the same bytes.
    juce::File findExistingCopy (const juce::File& folder, const juce::MemoryBlock& bytes)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false,
                                                                juce::String (sideCopyPrefix) + "*" + sideCopySuffix,
                                                                juce::File::findFiles))
        {
            const auto candidate = entry.getFile();

            if (candidate.getSize() != (juce::int64) bytes.getSize())
                continue;

            juce::MemoryBlock existing;

            if (candidate.loadFileAsData (existing) && existing == bytes)
                return candidate;
        }

        return {};
    }

    // Keeps the damaged original out of reach of the next save: a copy, or when
    // even that cannot be written (a full disk), the original moved aside.
    juce::File keepAside (const juce::File& file, const juce::MemoryBlock& bytes, juce::String& error)
    {
        const auto folder = file.getParentDirectory();

        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const auto copy = folder.getNonexistentChildFile (sideCopyPrefix, sideCopySuffix, true);

            if (SafeFiles::writeAtomically (copy, bytes.getData(), bytes.getSize(), error))
                return copy;

            if (SafeFiles::moveWithoutReplacing (file, copy, error))
                return copy;

            if (! copy.exists())
                break;
        }

        return {};
    }

    void dropUnfinishedItems (const std::vector<juce::ValueTree>& unfinished)
    {
        for (auto node : unfinished)
        {
            if (node.hasType (itemType))
            {
                node.getParent().removeChild (node, nullptr);
                return;   // everything below it went with it
            }
        }
    }

    void loadEmpty (AssetCollection& allMedia, AssetCollection& albums)
    {
        allMedia.readFrom ({});
        albums.readFrom ({});
    }
}

namespace LibraryDatabase
{
    juce::File fileFor (const juce::String& libraryPath)
    {
        if (libraryPath.isEmpty() || ! juce::File::isAbsolutePath (libraryPath))
            return {};

        return juce::File (libraryPath).getChildFile (fileName);
    }

    LoadResult load (const juce::String& libraryPath, AssetCollection& allMedia, AssetCollection& albums)
    {
        allMedia.clear();
        albums.clear();

        LoadResult result;
        const auto file = fileFor (libraryPath);

        auto failRead = [&] (const juce::String& detail)
        {
            result.ok = false;
            result.shouldTellUser = true;
            result.detail = detail;
            result.message = TRANS ("The library file could not be read:") + "\n" + file.getFullPathName()
                             + "\n\n" + detail;
            loadEmpty (allMedia, albums);
            return result;
        };

        if (file == juce::File())
            return failRead (TRANS ("The library folder is not an absolute path."));

        if (! file.exists())
        {
            file.create();
            loadEmpty (allMedia, albums);
            return result;
        }

        if (file.isDirectory())
            return failRead (TRANS ("It is a folder."));

        // A file that cannot be read cannot be copied either: it is moved
        // aside so the next save cannot replace it.
        auto moveAside = [&] (const juce::String& detail)
        {
            juce::String error;
            const auto aside = file.getParentDirectory().getNonexistentChildFile (sideCopyPrefix, sideCopySuffix, true);

            if (SafeFiles::moveWithoutReplacing (file, aside, error))
            {
                result.preservedCopy = aside;
                return failRead (detail + "\n" + TRANS ("It was moved to:") + "\n" + aside.getFullPathName());
            }

            return failRead (detail + "\n" + error);
        };

        if (file.getSize() > maxFileBytes)
            return moveAside (TRANS ("The file is too large to be a library."));

        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes))
            return moveAside (TRANS ("The file cannot be opened."));

        if (bytes.isEmpty())
        {
            loadEmpty (allMedia, albums);
            return result;
        }

        auto parsed = ValueTreeStreamReader::read (bytes.getData(), bytes.getSize());

        if (! parsed.complete)
        {
            result.damaged = true;
            result.detail = parsed.error;
            dropUnfinishedItems (parsed.unfinished);

            const auto earlierCopy = findExistingCopy (file.getParentDirectory(), bytes);

            if (earlierCopy != juce::File())
            {
                result.preservedCopy = earlierCopy;
            }
            else
            {
                juce::String error;
                result.preservedCopy = keepAside (file, bytes, error);
                result.shouldTellUser = true;

                if (result.preservedCopy != juce::File())
                    result.message = TRANS ("The library file is damaged. The items that could be read were kept, "
                                            "and the damaged file was saved as:")
                                     + "\n" + result.preservedCopy.getFullPathName();
                else
                    result.message = TRANS ("The library file is damaged. The items that could be read were kept, "
                                            "but a copy of the damaged file could not be saved:")
                                     + "\n" + error;
            }
        }

        readTree (parsed.tree, allMedia, albums);
        return result;
    }

    juce::ValueTree makeTree (const AssetCollection& allMedia, const AssetCollection& albums)
    {
        juce::ValueTree root (rootType);
        juce::ValueTree assets (assetsType);
        juce::ValueTree albumNodes (albumsType);

        allMedia.writeTo (assets);
        root.appendChild (assets, nullptr);
        albums.writeTo (albumNodes);
        root.appendChild (albumNodes, nullptr);
        return root;
    }

    juce::MemoryBlock serialise (const AssetCollection& allMedia, const AssetCollection& albums)
    {
        juce::MemoryOutputStream out;
        makeTree (allMedia, albums).writeToStream (out);
        return out.getMemoryBlock();
    }

    bool save (const juce::String& libraryPath, const AssetCollection& allMedia,
               const AssetCollection& albums, juce::String& errorText)
    {
        const auto file = fileFor (libraryPath);

        if (file == juce::File())
        {
            errorText = TRANS ("The library could not be saved: the library folder is not an absolute path.");
            return false;
        }

        const auto bytes = serialise (allMedia, albums);
        juce::String error;

        if (! SafeFiles::writeAtomically (file, bytes.getData(), bytes.getSize(), error))
        {
            errorText = TRANS ("The library could not be saved.") + "\n" + error;
            return false;
        }

        return true;
    }

    void readTree (const juce::ValueTree& root, AssetCollection& allMedia, AssetCollection& albums)
    {
        allMedia.readFrom (root.getChildWithName (assetsType));
        albums.readFrom (root.getChildWithName (albumsType));
    }
}
