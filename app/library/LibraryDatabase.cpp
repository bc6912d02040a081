#include "library/LibraryDatabase.h"

#include "platform/CheckedCopy.h"
#include "platform/FileNames.h"
#include "platform/FolderEntries.h"

#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "platform/SafeFiles.h"
#include "library/ValueTreeStreamReader.h"
#include "library/ValueTreeStreamWriter.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const juce::Identifier rootType   { "AssetLibrary" };
    const juce::Identifier assetsType { "Assets" };
    const juce::Identifier albumsType { "Albums" };
    const juce::Identifier itemType   { "Asset" };
    const juce::Identifier memberType { "a" };

    // Several times any real library (100,000 items take about 14 MB).
    constexpr juce::int64 maxFileBytes = LibraryDatabase::maxFileBytes;

    // The library's nodes have at most six properties and nest three deep; the
    // All Media node has one child per item.
    ValueTreeStreamReader::Limits libraryLimits()
    {
        ValueTreeStreamReader::Limits limits;
        limits.maxDepth = 8;
        limits.maxPropertiesPerNode = 32;
        limits.maxChildrenPerNode = 1 << 20;
        limits.maxNames = 1024;
        return limits;
    }

    // One item node: no deeper than its album members.
    ValueTreeStreamReader::Limits itemLimits()
    {
        auto limits = libraryLimits();
        limits.maxDepth = 1;
        return limits;
    }

    constexpr const char* sideCopyPrefix = "Assets-damaged";
    constexpr const char* sideCopySuffix = ".db";

    // A damaged file already kept aside with the same bytes.
    juce::File findExistingCopy (const juce::File& folder, const juce::MemoryBlock& bytes)
    {
        const std::string prefix (sideCopyPrefix), suffix (sideCopySuffix);

        for (const auto& entry : FolderEntries::list (folder.getFullPathName().toStdString()))
        {
            const auto& name = entry.name;
            if (entry.kind != FolderEntries::Kind::file || name.size() < prefix.size() + suffix.size()
                || name.compare (0, prefix.size(), prefix) != 0
                || name.compare (name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;

            const auto candidate = FileNames::childOf (folder, name);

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

    int itemTypeOf (const juce::ValueTree& node)
    {
        return node.hasType (itemType) ? (int) node.getProperty (AssetProperties::type, 0) : 0;
    }

    // An item as the writer leaves it: a file item without children, or an
    // album whose children are member nodes without children.
    bool isWholeItem (const juce::ValueTree& node)
    {
        const int type = itemTypeOf (node);

        if (type == FileAsset::typeCode)
            return node.getNumChildren() == 0;

        if (type != AlbumAsset::typeCode)
            return false;

        for (const auto& member : node)
            if (! member.hasType (memberType) || member.getNumChildren() != 0)
                return false;

        return true;
    }

    // The shape the writer gives the file: the containers at most once each,
    // holding item nodes only. Anything else means counts were damaged.
    bool hasTheWrittenShape (const juce::ValueTree& root)
    {
        int assets = 0, albums = 0;

        for (const auto& container : root)
        {
            if (container.hasType (assetsType))
                ++assets;
            else if (container.hasType (albumsType))
                ++albums;
            else
                return false;

            for (const auto& item : container)
                if (! item.hasType (itemType))
                    return false;
        }

        return assets <= 1 && albums <= 1;
    }

    // Every item in damaged bytes that still reads whole, in file order, each
    // put where its type belongs: a damaged count or a damaged item loses only
    // what it spoils, not everything after it.
    juce::ValueTree findWholeItems (const juce::MemoryBlock& bytes)
    {
        static constexpr char itemStart[] = "Asset";   // the type name with its zero byte
        constexpr size_t itemStartBytes = sizeof (itemStart);

        juce::ValueTree assets (assetsType), albums (albumsType);
        const auto* data = static_cast<const char*> (bytes.getData());
        const size_t size = bytes.getSize();
        size_t offset = 0;

        while (offset < size)
        {
            const auto* found = static_cast<const char*> (::memmem (data + offset, size - offset, itemStart, itemStartBytes));

            if (found == nullptr)
                break;

            const auto at = (size_t) (found - data);
            auto item = ValueTreeStreamReader::readNodeAt (data, size, at, itemLimits());

            if (item.complete && isWholeItem (item.tree))
            {
                (itemTypeOf (item.tree) == FileAsset::typeCode ? assets : albums).appendChild (item.tree, nullptr);
                offset = item.endOffset;
            }
            else
            {
                offset = at + 1;
            }
        }

        juce::ValueTree root (rootType);
        root.appendChild (assets, nullptr);
        root.appendChild (albums, nullptr);
        return root;
    }

    void loadEmpty (AssetCollection& allMedia, AssetCollection& albums)
    {
        allMedia.readFrom ({});
        albums.readFrom ({});
    }

    // Files whose library could not be read whole and is not kept anywhere
    // else: a save would replace the only copy. Message thread.
    std::set<juce::String>& filesNotToSave()
    {
        static std::set<juce::String> files;
        return files;
    }

    // A save cut off by a kill leaves its temporary file (".Assets.db.XXXXXX",
    // as large as the library) behind; on a nearly full disk these block
    // later saves.
    void removeStaleTemporaries (const juce::File& file)
    {
        const auto prefix = "." + FileNames::nameOf (file) + ".";
        const auto folder = file.getParentDirectory().getFullPathName().toStdString();

        for (const auto& entry : FolderEntries::list (folder))
        {
            const auto& name = entry.name;
            if (entry.kind != FolderEntries::Kind::file || name.size() != prefix.size() + 6
                || name.compare (0, prefix.size(), prefix) != 0)
                continue;

            const auto suffix = name.substr (prefix.size());
            const auto stale = folder + "/" + name;
            struct stat status {};

            if (suffix.find_first_not_of ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos
                && ::lstat (stale.c_str(), &status) == 0 && S_ISREG (status.st_mode))
                ::unlink (stale.c_str());
        }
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

    static LoadResult loadFile (const juce::File& file, AssetCollection& allMedia, AssetCollection& albums)
    {
        LoadResult result;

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
        {
            result.canSave = false;
            return failRead (TRANS ("The library folder is not an absolute path."));
        }

        removeStaleTemporaries (file);
        CheckedCopy::removeLeftovers (file.getParentDirectory());

        struct stat status {};

        if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        {
            // Only a file that does not exist is an empty library; any other
            // failure leaves the library where it is.
            if (errno != ENOENT)
            {
                const juce::String reason (std::strerror (errno));
                result.canSave = false;
                return failRead (reason);
            }

            file.create();
            loadEmpty (allMedia, albums);
            return result;
        }

        if (S_ISDIR (status.st_mode))
        {
            result.canSave = false;
            return failRead (TRANS ("It is a folder."));
        }

        if (! S_ISREG (status.st_mode))
        {
            result.canSave = false;
            return failRead (TRANS ("It is not a file."));
        }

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

            result.canSave = false;
            return failRead (detail + "\n" + error);
        };

        if ((juce::int64) status.st_size > maxFileBytes)
            return moveAside (TRANS ("The file is too large to be a library."));

        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes))
            return moveAside (TRANS ("The file cannot be opened."));

        if (bytes.isEmpty())
        {
            loadEmpty (allMedia, albums);
            return result;
        }

        const auto parsed = ValueTreeStreamReader::read (bytes.getData(), bytes.getSize(), libraryLimits());
        auto tree = parsed.tree;

        if (! parsed.complete || ! hasTheWrittenShape (parsed.tree))
        {
            result.damaged = true;
            result.detail = parsed.complete ? juce::String ("counts that do not match the items") : parsed.error;
            tree = findWholeItems (bytes);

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
                {
                    result.message = TRANS ("The library file is damaged. The items that could be read were kept, "
                                            "and the damaged file was saved as:")
                                     + "\n" + result.preservedCopy.getFullPathName();
                }
                else
                {
                    result.canSave = false;
                    result.message = TRANS ("The library file is damaged. The items that could be read were kept, "
                                            "but a copy of the damaged file could not be saved:")
                                     + "\n" + error;
                }
            }
        }

        readTree (tree, allMedia, albums);
        return result;
    }

    LoadResult load (const juce::String& libraryPath, AssetCollection& allMedia, AssetCollection& albums)
    {
        allMedia.clear();
        albums.clear();

        const auto file = fileFor (libraryPath);
        auto result = loadFile (file, allMedia, albums);

        // Until a later load succeeds, nothing may replace a file that could
        // not be read and is kept nowhere else.
        if (result.canSave)
            filesNotToSave().erase (file.getFullPathName());
        else
            filesNotToSave().insert (file.getFullPathName());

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
        ValueTreeStreamWriter::write (makeTree (allMedia, albums), out);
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

        if (filesNotToSave().count (file.getFullPathName()) != 0)
        {
            errorText = TRANS ("The library was not saved, because the library file could not be read.");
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
