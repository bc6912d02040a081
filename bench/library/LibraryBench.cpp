// Loading and saving "Assets.db" for libraries of 1,000 to 100,000 items.
// The reference is the framework's own value-tree reader working from memory:
// reading the file and parsing it strictly must stay within 2x of it (the 10,000-item case is the
// target), and the whole load and save should grow linearly with the items.
#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "library/LibraryDatabase.h"
#include "library/ValueTreeStreamReader.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
    double medianMs (int runs, const std::function<void()>& work)
    {
        std::vector<double> times;

        for (int i = 0; i < runs; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            work();
            times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }

        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Items as an import makes them: paths of a camera's folder, a thumbnail
    // path each, and one album per 100 items listing them.
    void fill (AssetCollection& allMedia, AssetCollection& albums, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree node ("Asset");
            node.setProperty ("id", i + 1, nullptr);
            node.setProperty ("name", "MOV_" + juce::String (i).paddedLeft ('0', 6) + ".mov", nullptr);
            node.setProperty ("thumburl", "/home/user/ARDVANE Corvela/Media/Thumbnails/img" + juce::String (i + 1) + ".jpg", nullptr);
            node.setProperty ("importms", (juce::int64) 1700000000000 + i, nullptr);
            node.setProperty ("url", "/home/user/Videos/Camera/DCIM/100MEDIA/MOV_" + juce::String (i).paddedLeft ('0', 6) + ".mov", nullptr);
            auto* asset = new FileAsset();
            asset->readFrom (node);
            allMedia.add (asset);
        }

        for (int a = 0; a < count / 100; ++a)
        {
            auto* album = new AlbumAsset ("Album " + juce::String (a));
            for (int i = 0; i < 100; ++i)
                album->addId (a * 100 + i + 1);
            albums.add (album);
        }
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto folder = juce::File::createTempFile ("corvela-library-bench");
    folder.createDirectory();
    const auto libraryPath = folder.getFullPathName() + "/";

    // juce: the framework's reader from memory; strict: ours from memory;
    // file: ours from the file (read and parse); ratio: file / juce; items:
    // building the assets from the tree; load: all of loadLibrary's work.
    std::printf ("%8s %10s %9s %9s %9s %6s %9s %9s %9s\n",
                 "items", "bytes", "juce ms", "strict ms", "file ms", "ratio", "items ms", "load ms", "save ms");

    bool targetMet = true;

    for (int count : { 1000, 10000, 100000 })
    {
        AssetCollection allMedia, albums;
        fill (allMedia, albums, count);
        const auto bytes = LibraryDatabase::serialise (allMedia, albums);
        const int runs = count >= 100000 ? 5 : 11;

        const double frameworkMs = medianMs (runs, [&] {
            auto tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
            juce::ignoreUnused (tree);
        });
        const double strictMs = medianMs (runs, [&] {
            auto result = ValueTreeStreamReader::read (bytes.getData(), bytes.getSize());
            juce::ignoreUnused (result);
        });

        juce::String error;
        const double saveMs = medianMs (runs, [&] {
            if (! LibraryDatabase::save (libraryPath, allMedia, albums, error))
                std::printf ("save failed: %s\n", error.toRawUTF8());
        });

        // Building the items from a tree already read, the rest of a load.
        const auto tree = ValueTreeStreamReader::read (bytes.getData(), bytes.getSize()).tree;
        const double itemsMs = medianMs (runs, [&] {
            AssetCollection media, albumItems;
            LibraryDatabase::readTree (tree, media, albumItems);
        });

        AssetCollection loadedMedia, loadedAlbums;
        const double loadMs = medianMs (runs, [&] {
            LibraryDatabase::load (libraryPath, loadedMedia, loadedAlbums);
        });

        // The file part of a load: read "Assets.db" and parse it strictly.
        const auto dbFile = LibraryDatabase::fileFor (libraryPath);
        const double fileMs = medianMs (runs, [&] {
            juce::MemoryBlock data;
            dbFile.loadFileAsData (data);
            auto result = ValueTreeStreamReader::read (data.getData(), data.getSize());
            juce::ignoreUnused (result);
        });

        const double ratio = fileMs / frameworkMs;
        std::printf ("%8d %10zu %9.2f %9.2f %9.2f %6.2f %9.2f %9.2f %9.2f\n",
                     count, bytes.getSize(), frameworkMs, strictMs, fileMs, ratio, itemsMs, loadMs, saveMs);

        if (loadedMedia.size() != count || loadedAlbums.size() != count / 100)
        {
            std::printf ("load gave %d items and %d albums\n", loadedMedia.size(), loadedAlbums.size());
            targetMet = false;
        }

        if (count == 10000 && ratio > 2.0)
            targetMet = false;

        if (count == 100000 && loadMs > 500.0)
            targetMet = false;
    }

    // A crafted file of about 2.7 MB: one node with 200,000 different
    // properties, which the framework's reader takes minutes over.
    juce::MemoryOutputStream crafted;
    crafted.write ("AssetLibrary", 13);
    crafted.writeCompressedInt (200000);
    for (int i = 0; i < 200000; ++i)
    {
        const auto name = "p" + juce::String (i);
        crafted.write (name.toRawUTF8(), name.getNumBytesAsUTF8() + 1);
        crafted.writeCompressedInt (5);
        crafted.writeByte (1);
        crafted.writeInt (i);
    }
    crafted.writeCompressedInt (0);
    LibraryDatabase::fileFor (libraryPath).replaceWithData (crafted.getData(), crafted.getDataSize());

    AssetCollection craftedMedia, craftedAlbums;
    const double craftedMs = medianMs (5, [&] {
        LibraryDatabase::load (libraryPath, craftedMedia, craftedAlbums);
        for (const auto& copy : folder.findChildFiles (juce::File::findFiles, false, "Assets-damaged*"))
            copy.deleteFile();
    });
    std::printf ("crafted file of %zu bytes, many properties on one node: load %.2f ms\n", crafted.getDataSize(), craftedMs);

    if (craftedMs > 500.0)
        targetMet = false;

    // A damaged file of about 2.7 MB made of nothing but item-like nodes, each
    // of which the recovery of whole items has to try: a parent item whose
    // children are all item nodes, then those nodes on their own.
    juce::MemoryOutputStream damaged;
    damaged.write ("AssetLibrary", 13);
    damaged.writeByte (0x7f);   // a count that cannot be
    damaged.write ("Asset", 6);
    damaged.writeCompressedInt (0);
    damaged.writeCompressedInt (300000);
    for (int i = 0; i < 300000; ++i)
    {
        damaged.write ("Asset", 6);
        damaged.writeCompressedInt (0);
        damaged.writeCompressedInt (0);
    }
    LibraryDatabase::fileFor (libraryPath).replaceWithData (damaged.getData(), damaged.getDataSize());

    const double damagedMs = medianMs (5, [&] {
        LibraryDatabase::load (libraryPath, craftedMedia, craftedAlbums);
        for (const auto& copy : folder.findChildFiles (juce::File::findFiles, false, "Assets-damaged*"))
            copy.deleteFile();
    });
    std::printf ("damaged file of %zu bytes, item-like nodes only: load %.2f ms\n", damaged.getDataSize(), damagedMs);

    if (damagedMs > 500.0)
        targetMet = false;

    folder.deleteRecursively();
    std::printf ("reading the file within 2x of the framework's reader from memory at 10,000 items, 100,000 items "
                 "loaded and the crafted and damaged files each under 0.5 s: %s\n", targetMet ? "yes" : "NO");
    return targetMet ? 0 : 1;
}
