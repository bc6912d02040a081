/*
 * Tests that the asset library's stored file holds exactly the bytes the framework's ValueTree
 * writer would produce, and that it reads back through both the strict stream reader and the
 * framework's own reader. It also checks that load recovers what it can from truncated, damaged,
 * oversized or unreadable files. A local Encoder spells out the expected bytes independently, and
 * helper builders fill a two-collection Library with file items and albums made from property
 * trees. Load and save run against temporary folders; each check looks at the load result's flags
 * and preserved copy together with the bytes left on disk. Killed saves and copies run in a forked
 * child under a 16-byte file size limit, so the next load can be checked to sweep away only its
 * own leftovers.
 */
#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "library/LibraryDatabase.h"
#include "library/ValueTreeStreamReader.h"
#include "platform/CheckedCopy.h"
#include "platform/FileNames.h"
#include "support/OddNames.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::TempFolder;

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // An independent encoder of the stored format, to spell out expected bytes.
    struct Encoder
    {
        // Output so far; each helper appends to it and returns *this so that calls chain.
        Bytes bytes;

        // Appends the low byte of each value unchanged, for markers, sizes and bytes that are
        // malformed on purpose.
        Encoder& raw (std::initializer_list<int> values)
        {
            for (int v : values) bytes.push_back ((juce::uint8) v);
            return *this;
        }
        // Appends the characters and then a zero byte, the form that node types and property names
        // take; an empty string gives just the zero.
        Encoder& str (const std::string& s)
        {
            bytes.insert (bytes.end(), s.begin(), s.end());
            bytes.push_back (0);
            return *this;
        }
        // Writes a length byte holding how many bytes the value needs, then that many bytes
        // little-endian: 0 gives {0}, 2 gives {1, 2}, and 300 gives {2, 0x2C, 0x01}. Counts marked
        // negative, written in the tests with 0x80 set in the length byte, must be spelled out
        // with raw.
        Encoder& count (juce::uint32 n)   // compressed int of a non-negative value
        {
            int size = 0;
            // Counts the significant bytes by shifting right eight bits at a time; zero needs
            // none.
            for (auto v = n; v > 0; v >>= 8) ++size;
            bytes.push_back ((juce::uint8) size);
            return le (n, size);
        }
        // Appends the lowest n bytes of v, least significant first; any higher bytes are dropped.
        Encoder& le (juce::uint64 v, int n)
        {
            for (int i = 0; i < n; ++i) bytes.push_back ((juce::uint8) (v >> (8 * i)));
            return *this;
        }
        // A property is its name, then a value size of 5 written as the one-byte count {1, 5},
        // then marker 1, then the four value bytes little-endian, so -1 becomes FF FF FF FF.
        Encoder& propInt (const std::string& name, juce::int32 v)
        {
            return str (name).raw ({ 1, 5, 1 }).le ((juce::uint32) v, 4);
        }
        // Same shape as propInt, with size 9 and marker 6 for an eight-byte value.
        Encoder& propInt64 (const std::string& name, juce::int64 v)
        {
            return str (name).raw ({ 1, 9, 6 }).le ((juce::uint64) v, 8);
        }
        // The size covers the marker, the text and its zero. It is written as a one-byte count, so
        // this only holds for texts of up to 253 bytes.
        Encoder& propString (const std::string& name, const std::string& v)
        {
            return str (name).raw ({ 1, (int) v.size() + 2, 5 }).str (v);
        }
    };

    // The file for a library with no items and no albums; both the serialiser and the framework's
    // writer must produce exactly these bytes.
    Bytes emptyLibraryBytes()
    {
        return { 0x41, 0x73, 0x73, 0x65, 0x74, 0x4C, 0x69, 0x62, 0x72, 0x61, 0x72, 0x79, 0x00, 0x00, 0x01, 0x02,
                 0x41, 0x73, 0x73, 0x65, 0x74, 0x73, 0x00, 0x00, 0x00,
                 0x41, 0x6C, 0x62, 0x75, 0x6D, 0x73, 0x00, 0x00, 0x00 };
    }

    // Copies a memory block's bytes so that results compare against Bytes with EXPECT_EQ.
    Bytes toBytes (const juce::MemoryBlock& block)
    {
        auto* p = static_cast<const juce::uint8*> (block.getData());
        return Bytes (p, p + block.getSize());
    }

    // Whole contents of a file, used to check the bytes that load and save leave on disk.
    Bytes fileBytes (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return toBytes (block);
    }

    // Replaces the file's contents with exactly these bytes, used to plant damaged libraries.
    void writeBytes (const juce::File& f, const Bytes& bytes)
    {
        f.replaceWithData (bytes.data(), bytes.size());
    }

    // Folder path with a trailing slash, the form the tests pass to load and save.
    juce::String folderPath (const TempFolder& folder)
    {
        return folder.get().getFullPathName() + "/";
    }

    // Runs the work in a child whose writes may not pass 16 bytes, so it dies of
    // the file size signal half way, as a save or copy killed by the user would.
    bool diesOfTheFileSizeLimit (const std::function<void()>& work)
    {
        // Forks so that the limit and the kill reach only the child and the test process keeps
        // running.
        const pid_t child = ::fork();
        // A failed fork counts as not killed, so the calling ASSERT fails.
        if (child < 0)
            return false;

        // In the child, a write that would take a file past 16 bytes raises SIGXFSZ, whose default
        // action ends the process; the core limit caps any dump the same way.
        if (child == 0)
        {
            rlimit limit { 16, 16 };
            ::setrlimit (RLIMIT_FSIZE, &limit);
            ::setrlimit (RLIMIT_CORE, &limit);
            // If the work finishes within the limit, _exit(0) ends the child without running the
            // test process's exit handlers, and the parent sees a normal exit and returns false.
            work();
            ::_exit (0);
        }

        // True only when this child ended by SIGXFSZ, the sign that the work was cut off while
        // writing.
        int status = 0;
        return ::waitpid (child, &status, 0) == child && WIFSIGNALED (status) && WTERMSIG (status) == SIGXFSZ;
    }

    // Builds a FileAsset by reading a property tree, so the item gets exactly the given id, import
    // time and path, with its name taken from the last component of the path. Every caller hands
    // the raw pointer straight to a collection's add.
    FileAsset* makeFileItem (int id, const juce::String& path, juce::int64 importMs)
    {
        juce::ValueTree node ("Asset");
        node.setProperty ("id", id, nullptr);
        node.setProperty ("name", juce::File (path).getFileName(), nullptr);
        node.setProperty ("importms", importMs, nullptr);
        node.setProperty ("url", path, nullptr);
        auto* asset = new FileAsset();
        asset->readFrom (node);
        return asset;
    }

    // Builds an album the same way, then adds each member id in order; the repeated-id test
    // expects {5, 5} to give two entries.
    AlbumAsset* makeAlbum (int id, const juce::String& name, juce::int64 importMs, std::vector<int> ids)
    {
        juce::ValueTree node ("Asset");
        node.setProperty ("id", id, nullptr);
        node.setProperty ("name", name, nullptr);
        node.setProperty ("importms", importMs, nullptr);
        auto* album = new AlbumAsset ({});
        album->readFrom (node);
        for (int member : ids)
            album->addId (member);
        return album;
    }

    // The two collections that load and save work on: file items in allMedia and albums in albums.
    struct Library
    {
        AssetCollection allMedia, albums;
    };

    // Three items, one with a negative id, and one album naming two of them. The Albums container
    // is serialised after Assets, so the album ends the file, which the truncation test relies on.
    void fillSample (Library& lib)
    {
        lib.allMedia.add (makeFileItem (101, "/media/first clip.mov", 1000));
        lib.allMedia.add (makeFileItem (-202, "/media/voice.m4a", 2000));
        lib.allMedia.add (makeFileItem (303, "/media/take.wav", 3000));
        lib.albums.add (makeAlbum (404, "Trip", 4000, { 101, 303 }));
    }

    // The fields a round trip must keep for each item, compared field by field.
    struct ItemFacts
    {
        int id; juce::String name, url; juce::int64 importMs;
        bool operator== (const ItemFacts& o) const
        {
            return id == o.id && name == o.name && url == o.url && importMs == o.importMs;
        }
    };

    // Facts in collection order; url is empty for assets that are not FileAssets.
    std::vector<ItemFacts> factsOf (const AssetCollection& c)
    {
        std::vector<ItemFacts> facts;
        for (int i = 0; i < c.size(); ++i)
        {
            auto* a = c.getAsset (i);
            auto* f = dynamic_cast<FileAsset*> (a);
            facts.push_back ({ a->getAssetId(), a->getName(),
                               f != nullptr ? f->getFile().getFullPathName() : juce::String(), a->getImportTime() });
        }
        return facts;
    }

    // Copies of damaged files that load set aside, matched by name prefix in the top folder only.
    juce::Array<juce::File> sideCopies (const TempFolder& folder)
    {
        return folder.get().findChildFiles (juce::File::findFiles, false, "Assets-damaged*");
    }
}

TEST (LibraryDatabase, EmptyLibraryHasTheFrameworkBytes)
{
    Library lib;
    // The serialiser's output is pinned to the fixed bytes.
    EXPECT_EQ (toBytes (LibraryDatabase::serialise (lib.allMedia, lib.albums)), emptyLibraryBytes());

    // The framework's own writer agrees, so the file stays readable by it.
    juce::MemoryOutputStream viaFramework;
    LibraryDatabase::makeTree (lib.allMedia, lib.albums).writeToStream (viaFramework);
    EXPECT_EQ (toBytes (viaFramework.getMemoryBlock()), emptyLibraryBytes());
}

TEST (LibraryDatabase, FileItemAndAlbumWithRepeatedIdHaveTheFrameworkBytes)
{
    Library lib;
    // One file item, and an album listing that item twice; the duplicate must survive as two
    // children.
    lib.allMedia.add (makeFileItem (5, "/m/clip.mov", 1000));
    lib.albums.add (makeAlbum (6, "Trip", 2000, { 5, 5 }));

    // Expected file: a root with no properties and two children, the Assets container followed by
    // the Albums container.
    Encoder e;
    e.str ("AssetLibrary").count (0).count (2);
    e.str ("Assets").count (0).count (1);
    // A file item has six properties in a fixed order (type, id, name, thumburl, empty here,
    // importms and url), then zero children.
    e.str ("Asset").count (6)
     .propInt ("type", 0x66696C61).propInt ("id", 5).propString ("name", "clip.mov")
     .propString ("thumburl", "").propInt64 ("importms", 1000).propString ("url", "/m/clip.mov")
     .count (0);
    e.str ("Albums").count (0).count (1);
    // An album has the same properties but no url, so five, and one child for each member id.
    e.str ("Asset").count (5)
     .propInt ("type", 0x616C6261).propInt ("id", 6).propString ("name", "Trip")
     .propString ("thumburl", "").propInt64 ("importms", 2000)
     .count (2);
    // Each member is a node of type "a" with a single id property and no children; the second 5 is
    // written again, not dropped.
    for (int i = 0; i < 2; ++i)
        e.str ("a").count (1).propInt ("id", 5).count (0);

    EXPECT_EQ (toBytes (LibraryDatabase::serialise (lib.allMedia, lib.albums)), e.bytes);

    // Both readers give back the same library.
    for (bool strict : { true, false })
    {
        // strict picks ValueTreeStreamReader, otherwise the framework's readFromData; readTree
        // must rebuild the same library from either tree.
        juce::ValueTree tree = strict ? ValueTreeStreamReader::read (e.bytes.data(), e.bytes.size()).tree
                                      : juce::ValueTree::readFromData (e.bytes.data(), e.bytes.size());
        Library back;
        LibraryDatabase::readTree (tree, back.allMedia, back.albums);
        EXPECT_EQ (factsOf (back.allMedia), factsOf (lib.allMedia));
        ASSERT_EQ (back.albums.size(), 1);
        auto* album = dynamic_cast<AlbumAsset*> (back.albums.getAsset (0));
        ASSERT_NE (album, nullptr);
        // Two ids come back and the second is still 5, so loading keeps the duplicate as well.
        EXPECT_EQ (album->getNumIds(), 2);
        EXPECT_EQ (album->getId (1), 5);
    }
}

TEST (LibraryDatabase, FirstStartCreatesAnEmptyFileAndZeroBytesLoadAsEmpty)
{
    TempFolder folder;
    // A nested folder that does not exist yet; the first load is expected to create it along with
    // an empty Assets.db.
    const auto path = folder.get().getFullPathName() + "/new/library/";
    Library lib;
    // A stale item that load must clear, so load replaces the collections' contents instead of
    // adding to them.
    lib.allMedia.add (new FileAsset (juce::File ("/media/stale.mov")));

    auto result = LibraryDatabase::load (path, lib.allMedia, lib.albums);
    EXPECT_TRUE (result.ok);
    EXPECT_FALSE (result.damaged);
    EXPECT_EQ (lib.allMedia.size(), 0);

    const auto file = juce::File (path).getChildFile ("Assets.db");
    ASSERT_TRUE (file.existsAsFile());
    // Zero bytes is what a first start leaves behind.
    EXPECT_EQ (file.getSize(), 0);

    // A zero-byte file loads as an empty library: ok, with nothing to tell the user.
    result = LibraryDatabase::load (path, lib.allMedia, lib.albums);
    EXPECT_TRUE (result.ok);
    EXPECT_FALSE (result.shouldTellUser);

    juce::String error;
    // Saving the empty collections turns the zero-byte file into the full empty-library bytes.
    ASSERT_TRUE (LibraryDatabase::save (path, lib.allMedia, lib.albums, error)) << error;
    EXPECT_EQ (fileBytes (file), emptyLibraryBytes());
}

TEST (LibraryDatabase, SaveAndLoadRoundTripKeepsAMissingThumbnailPath)
{
    TempFolder folder;
    Library lib;
    fillSample (lib);
    // An item built with no name or import time, and a thumbnail path to a file that does not
    // exist; that path must still be stored and read back unchanged.
    juce::ValueTree withThumb ("Asset");
    withThumb.setProperty ("id", 77, nullptr);
    withThumb.setProperty ("thumburl", "/nowhere/img77.jpg", nullptr);
    withThumb.setProperty ("url", "/media/x.mov", nullptr);
    auto* item = new FileAsset();
    item->readFrom (withThumb);
    lib.allMedia.add (item);

    juce::String error;
    ASSERT_TRUE (LibraryDatabase::save (folderPath (folder), lib.allMedia, lib.albums, error)) << error;

    Library back;
    EXPECT_FALSE (LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums).damaged);
    EXPECT_EQ (factsOf (back.allMedia), factsOf (lib.allMedia));
    EXPECT_EQ (back.allMedia.findById (77)->getThumbnailFile().getFullPathName(), "/nowhere/img77.jpg");
    EXPECT_TRUE (back.allMedia.findById (77)->getThumbnailImage().isValid());   // the built-in picture
    // Serialising what was loaded gives the same bytes again, so a load followed by a save leaves
    // the file as it was.
    EXPECT_EQ (toBytes (LibraryDatabase::serialise (back.allMedia, back.albums)),
               toBytes (LibraryDatabase::serialise (lib.allMedia, lib.albums)));
}

TEST (LibraryDatabase, PathsThatAreNotUtf8AreStoredAsTheirOwnBytesAndBothReadersLoadThem)
{
    TempFolder folder;
    // Paths are built as raw byte strings and turned into juce::Files by FileNames::fromBytes, so
    // names that are not valid UTF-8 still reach the library.
    const auto media = folder.get().getFullPathName().toStdString() + "/card/DCIM/";
    // Each card entry has name (the bytes of the file name), shown (the display name the item must
    // get) and what (a label for failure messages).
    const auto cards = testing_support::cardNames();
    Library lib;
    for (const auto& card : cards)
        lib.allMedia.add (new FileAsset (FileNames::fromBytes (media + card.name)));

    juce::String error;
    ASSERT_TRUE (LibraryDatabase::save (folderPath (folder), lib.allMedia, lib.albums, error)) << error;
    const auto stored = fileBytes (folder.child ("Assets.db"));

    // Each item in the file: its name as shown, its path as its own bytes, in
    // the string field the framework's format has for them.
    for (const auto& card : cards)
    {
        SCOPED_TRACE (card.what);
        // The two expected fields are encoded by hand and searched for as byte runs anywhere in
        // the file; propString needs each value to be short enough for a one-byte size.
        for (const auto& field : { Encoder().propString ("name", card.shown).bytes, Encoder().propString ("url", media + card.name).bytes })
            EXPECT_NE (std::search (stored.begin(), stored.end(), field.begin(), field.end()), stored.end());
    }

    // Our reader, and the framework's own, give back every file by its bytes.
    for (const bool strict : { true, false })
    {
        SCOPED_TRACE (strict ? "our reader" : "the framework's reader");
        // Both readers must return each path's exact bytes and its shown name, in the order the
        // items were added.
        const auto tree = strict ? ValueTreeStreamReader::read (stored.data(), stored.size()).tree
                                 : juce::ValueTree::readFromData (stored.data(), stored.size());
        Library back;
        LibraryDatabase::readTree (tree, back.allMedia, back.albums);
        ASSERT_EQ (back.allMedia.size(), (int) cards.size());
        for (int i = 0; i < back.allMedia.size(); ++i)
        {
            auto* item = dynamic_cast<FileAsset*> (back.allMedia.getAsset (i));
            ASSERT_NE (item, nullptr);
            EXPECT_EQ (item->getFile().getFullPathName().toStdString(), media + cards[(size_t) i].name) << cards[(size_t) i].what;
            EXPECT_EQ (item->getName().toStdString(), cards[(size_t) i].shown) << cards[(size_t) i].what;
        }
    }

    // A library whose paths are all UTF-8 is stored as the framework writes it.
    Library plain;
    // One card path plus the sample items. The check relies on the last card entry's name being
    // UTF-8.
    plain.allMedia.add (new FileAsset (FileNames::fromBytes (media + cards.back().name)));
    fillSample (plain);
    juce::MemoryOutputStream viaFramework;
    LibraryDatabase::makeTree (plain.allMedia, plain.albums).writeToStream (viaFramework);
    EXPECT_EQ (toBytes (LibraryDatabase::serialise (plain.allMedia, plain.albums)), toBytes (viaFramework.getMemoryBlock()));
}

TEST (LibraryDatabase, ALibraryFolderHoldingNamesThatAreNotUtf8LoadsAndKeepsThem)
{
    // Clips copied in from a card keep their names in the library folder,
    // which every load sweeps for what a killed save or copy left.
    TempFolder folder;
    // The folder as a raw byte path, used for creating files whose names are given as bytes.
    const auto top = folder.get().getFullPathName().toStdString() + "/";
    Library lib;
    fillSample (lib);
    juce::String error;
    ASSERT_TRUE (LibraryDatabase::save (folderPath (folder), lib.allMedia, lib.albums, error)) << error;

    // Names such as a killed save or copy leaves, but of other bytes: not ours.
    std::vector<std::string> kept { ".Assets.db.\x80\x80\x80\x80\x80\x80",
                                    ".corvela-copy-\x80 voil\xe0 CLIP0001 recorded at the lake on a long summer evening.part" };
    for (const auto& card : testing_support::cardNames())
        kept.push_back (card.name);
    for (const auto& name : kept)
        ASSERT_TRUE (testing_support::createFile (top + name));
    // Names of the shape a killed save or copy leaves; the load below must remove both.
    const char* const leftovers[] = { ".Assets.db.a1B2c3", ".corvela-copy-0123abcd.part" };
    for (const char* name : leftovers)
        ASSERT_TRUE (folder.child (name).replaceWithText ("left"));

    Library back;
    // The three saved items load even though the folder holds names that are not UTF-8.
    EXPECT_TRUE (LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums).ok);
    EXPECT_EQ (back.allMedia.size(), 3);

    for (const char* name : leftovers)
        EXPECT_FALSE (folder.child (name).exists()) << name;
    // Checked with access on the byte path, bypassing juce::File.
    for (const auto& name : kept)
        EXPECT_EQ (::access ((top + name).c_str(), F_OK), 0) << name;
}

TEST (LibraryDatabase, AnyOtherRootNameLoads)
{
    TempFolder folder;
    Library lib;
    fillSample (lib);
    auto tree = LibraryDatabase::makeTree (lib.allMedia, lib.albums);
    // The same properties and children under a root of another type; load is expected to ignore
    // the root's type.
    juce::ValueTree renamed ("SomethingElse");
    renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
    juce::MemoryOutputStream out;
    renamed.writeToStream (out);
    folder.child ("Assets.db").replaceWithData (out.getData(), out.getDataSize());

    Library back;
    EXPECT_FALSE (LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums).damaged);
    EXPECT_EQ (back.allMedia.size(), 3);
    EXPECT_EQ (back.albums.size(), 1);
}

TEST (LibraryDatabase, EveryTruncationKeepsCompleteItemsAndTheDamagedFile)
{
    TempFolder folder;
    Library lib;
    fillSample (lib);
    // Every shorter prefix of a valid file stands for a save cut short.
    const auto full = toBytes (LibraryDatabase::serialise (lib.allMedia, lib.albums));
    const auto originalItems = factsOf (lib.allMedia);
    const auto db = folder.child ("Assets.db");

    // Items kept by the previous, shorter prefix; recovery must never keep fewer as more bytes
    // arrive.
    size_t previousKept = 0;

    // Lengths run from 1 to one less than the whole, so every round is damaged; zero bytes is the
    // first-start case tested above.
    for (size_t length = 1; length < full.size(); ++length)
    {
        SCOPED_TRACE ("prefix of " + std::to_string (length) + " bytes");
        const Bytes prefix (full.begin(), full.begin() + (long) length);
        writeBytes (db, prefix);

        Library back;
        const auto result = LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums);
        EXPECT_TRUE (result.damaged);
        EXPECT_TRUE (result.shouldTellUser);

        // Only whole items, in order, never fewer than a shorter prefix gave.
        auto kept = factsOf (back.allMedia);
        ASSERT_LE (kept.size(), originalItems.size());
        // The kept items must equal the first kept.size() originals in order: no partial and no
        // reordered items.
        EXPECT_TRUE (std::equal (kept.begin(), kept.end(), originalItems.begin()));
        EXPECT_GE (kept.size(), previousKept);
        previousKept = kept.size();
        EXPECT_EQ (back.albums.size(), 0);   // the album ends the file: never complete

        // Both the copy and Assets.db hold exactly the prefix, so load sets the damaged bytes
        // aside without rewriting the original.
        ASSERT_TRUE (result.preservedCopy.existsAsFile());
        EXPECT_EQ (fileBytes (result.preservedCopy), prefix);
        EXPECT_EQ (fileBytes (db), prefix);
        // Removed so that each round starts with no copy present.
        result.preservedCopy.deleteFile();
    }

    // The longest prefix lacks only its last byte, which lies in the album, so all three items
    // come back.
    EXPECT_EQ (previousKept, originalItems.size());
}

TEST (LibraryDatabase, ADamagedFileIsKeptAsideAndReportedOnce)
{
    TempFolder folder;
    Library lib;
    fillSample (lib);
    auto bytes = toBytes (LibraryDatabase::serialise (lib.allMedia, lib.albums));
    // Five bytes cut from the end, which lies inside the album.
    bytes.resize (bytes.size() - 5);
    writeBytes (folder.child ("Assets.db"), bytes);

    Library back;
    auto first = LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums);
    EXPECT_TRUE (first.shouldTellUser);
    EXPECT_TRUE (first.message.isNotEmpty());
    // A second load of the same damaged file is still damaged, but the user was already told, and
    // the same copy is reported again instead of a new one being made.
    auto second = LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums);
    EXPECT_TRUE (second.damaged);
    EXPECT_FALSE (second.shouldTellUser);
    EXPECT_EQ (second.preservedCopy, first.preservedCopy);
    EXPECT_EQ (sideCopies (folder).size(), 1);

    // Saving the recovered items leaves the damaged original in its copy.
    juce::String error;
    // Saving over Assets.db must leave the set-aside copy untouched.
    ASSERT_TRUE (LibraryDatabase::save (folderPath (folder), back.allMedia, back.albums, error));
    EXPECT_EQ (fileBytes (first.preservedCopy), bytes);
}

TEST (LibraryDatabase, DamageLosesOnlyTheItemsItSpoils)
{
    TempFolder folder;
    Library lib;
    fillSample (lib);
    const auto good = toBytes (LibraryDatabase::serialise (lib.allMedia, lib.albums));
    // Offsets traced from the Encoder layout. "AssetLibrary" and its zero fill 0-12, so 13 is the
    // root property count {0} and 14 starts the root child count {1, 2}. "Assets" and its zero
    // fill 16-22, 23 is its property count and 24 its child count {1, 3}. "Asset" and its zero
    // fill 26-31, so 32 is the first item's property count {1, 6}. "type" and its zero fill 34-38,
    // so 39 is its value size {1, 5}.
    const size_t rootProps = 13, rootChildren = 14, assetsChildren = 24, firstAssetProps = 32, typeValueSize = 39;
    // The value size takes two bytes, so the first item's type marker is at 41.
    const size_t typeMarker = typeValueSize + 2;
    // Each check finds a length byte of 1, confirming the layout before any bytes are replaced.
    ASSERT_EQ (good[rootChildren], 1);   // the offsets above point at counts
    ASSERT_EQ (good[assetsChildren], 1);
    ASSERT_EQ (good[firstAssetProps], 1);
    ASSERT_EQ (good[typeValueSize], 1);
    ASSERT_EQ (good[typeMarker], 1);     // and at the first item's type marker

    const std::vector<int> all { 101, -202, 303 }, allButFirst { -202, 303 };

    // offset is where the replacement starts; keptIds are the item ids load must still return, in
    // order.
    struct Case { const char* what; size_t offset; Bytes replacement; std::vector<int> keptIds; };
    // Damaged counts at the root and container levels keep all three items; damage inside the
    // first item's node loses only that item.
    const std::vector<Case> cases {
        { "huge property count",           rootProps,       { 4, 0xff, 0xff, 0xff, 0x7f }, all },
        { "huge child count",              rootChildren,    { 4, 0xff, 0xff, 0xff, 0x7f }, all },
        { "huge item count",               assetsChildren,  { 4, 0xff, 0xff, 0xff, 0x7f }, all },
        { "negative item count",           assetsChildren,  { 0x84, 0xff, 0xff, 0xff, 0x7f }, all },
        { "count of more than 4 bytes",    rootChildren,    { 5, 1, 1, 1, 1, 1 }, all },
        // Counts that still fit the data: items or albums seem to end early.
        { "one container at the root",     rootChildren,    { 1, 1 }, all },
        { "no items",                      assetsChildren,  { 0 }, all },
        { "one item too few",              assetsChildren,  { 1, 2 }, all },
        { "one item too many",             assetsChildren,  { 1, 4 }, all },
        // Damage inside the first item loses that item only.
        { "negative property count",       firstAssetProps, { 0x81, 6 }, allButFirst },
        { "huge value size",               typeValueSize,   { 4, 0xff, 0xff, 0xff, 0x7f }, allButFirst },
        { "most negative value size",      typeValueSize,   { 0x84, 0, 0, 0, 0x80 }, allButFirst },
        { "unknown kind of value",         typeMarker,      { 0x0b }, allButFirst },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // How many good bytes to cut: a count's length byte with its 0x80 bit masked off, plus the
        // length byte itself. At offset 14 that is the two bytes {1, 2}; at the marker it is just
        // the one byte.
        const size_t replaced = c.offset == typeMarker ? 1 : (size_t) (good[c.offset] & 0x7f) + 1;
        // Good bytes up to the offset, then the replacement, then everything after the cut, so the
        // file's length can change.
        Bytes bad (good.begin(), good.begin() + (long) c.offset);
        bad.insert (bad.end(), c.replacement.begin(), c.replacement.end());
        bad.insert (bad.end(), good.begin() + (long) (c.offset + replaced), good.end());
        writeBytes (folder.child ("Assets.db"), bad);

        Library back;
        const auto result = LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums);
        EXPECT_TRUE (result.damaged);
        EXPECT_TRUE (result.shouldTellUser);
        // Unlike a file that cannot be examined, a damaged but readable one leaves saving allowed.
        EXPECT_TRUE (result.canSave);
        ASSERT_TRUE (result.preservedCopy.existsAsFile());
        EXPECT_EQ (fileBytes (result.preservedCopy), bad);

        std::vector<int> ids;
        for (const auto& item : factsOf (back.allMedia))
            ids.push_back (item.id);
        EXPECT_EQ (ids, c.keptIds);

        // The album reads back in full, whatever the damage among the items.
        ASSERT_EQ (back.albums.size(), 1);
        auto* album = dynamic_cast<AlbumAsset*> (back.albums.getAsset (0));
        ASSERT_NE (album, nullptr);
        EXPECT_EQ (album->getAssetId(), 404);
        EXPECT_EQ (album->getNumIds(), 2);

        result.preservedCopy.deleteFile();
    }
}

TEST (LibraryDatabase, DeepNestingIsDamageNotACrash)
{
    // 200,000 nested nodes: the framework's reader recurses once per level.
    Encoder nodes;
    // Each node has no properties and one child, so the nesting never closes before the data runs
    // out.
    for (int i = 0; i < 200000; ++i)
        nodes.str ("x").count (0).count (1);

    // A property holding 2,000 arrays nested in each other, sizes all correct.
    constexpr int levels = 2000;
    // valueSize[l] is the byte size of the array at depth l, filled innermost first because each
    // outer size contains the encoding of the inner size.
    std::vector<juce::uint32> valueSize (levels);
    valueSize[levels - 1] = 2;   // marker, count 0
    // An outer array is marker 7 and element count {1, 1}, making 3 bytes, plus the inner size as
    // a count, plus the inner array. For level 1998 that is 3 + 2 ({1, 2}) + 2 = 7.
    for (int l = levels - 2; l >= 0; --l)
        valueSize[(size_t) l] = 3 + (Encoder().count (valueSize[(size_t) l + 1]).bytes.size()) + valueSize[(size_t) l + 1];

    Encoder arrays;
    // A root with one property, p, whose value is the outermost array.
    arrays.str ("AssetLibrary").count (1).str ("p");
    // Each level writes its size and its array header, and the next level's value follows.
    for (int l = 0; l < levels - 1; ++l)
        arrays.count (valueSize[(size_t) l]).raw ({ 7, 1, 1 });
    // The innermost element: size 2, marker 7 and a zero count, then the root's zero children.
    arrays.count (2).raw ({ 7, 0 }).count (0);

    // For both inputs the strict reader must stop with an error about depth, not recurse through
    // every level.
    for (const auto* input : { &nodes.bytes, &arrays.bytes })
    {
        const auto result = ValueTreeStreamReader::read (input->data(), input->size());
        EXPECT_FALSE (result.complete);
        EXPECT_TRUE (result.error.contains ("deep")) << result.error;
    }

    TempFolder folder;
    writeBytes (folder.child ("Assets.db"), nodes.bytes);
    Library back;
    // Load must report this file as damaged instead of crashing.
    EXPECT_TRUE (LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums).damaged);
}

TEST (LibraryDatabase, SaveOverALongerFileLeavesExactlyTheNewBytes)
{
    TempFolder folder;
    const auto db = folder.child ("Assets.db");
    // 10,000 bytes, far longer than an empty library, so any tail left behind would show.
    writeBytes (db, Bytes (10000, 0xab));

    Library lib;
    juce::String error;
    ASSERT_TRUE (LibraryDatabase::save (folderPath (folder), lib.allMedia, lib.albums, error)) << error;
    EXPECT_EQ (fileBytes (db), emptyLibraryBytes());
    // Exactly one entry, whether or not hidden files are counted, so no temporary file remains.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                   | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (LibraryDatabase, FailedSavesReportAndLeaveTheOldFile)
{
    TempFolder folder;
    Library lib;
    fillSample (lib);
    juce::String error;

    // Missing folder: not created, nothing written.
    const auto missing = folder.get().getFullPathName() + "/missing/";
    // A folder that does not exist makes save fail with a message, and the folder is not created.
    EXPECT_FALSE (LibraryDatabase::save (missing, lib.allMedia, lib.albums, error));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_FALSE (juce::File (missing).exists());

    // "Assets.db" is a folder: it stays one, with its content.
    folder.child ("Assets.db").createDirectory();
    writeBytes (folder.child ("Assets.db").getChildFile ("keep"), { 1, 2, 3 });
    error.clear();
    EXPECT_FALSE (LibraryDatabase::save (folderPath (folder), lib.allMedia, lib.albums, error));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (fileBytes (folder.child ("Assets.db").getChildFile ("keep")), (Bytes { 1, 2, 3 }));
    // Only the Assets.db directory is present; no temporary file was left beside it.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // The library path names a file: the file is untouched.
    const auto plain = folder.child ("plain");
    writeBytes (plain, { 9 });
    // A path that runs through a regular file cannot hold a library.
    EXPECT_FALSE (LibraryDatabase::save (plain.getFullPathName() + "/", lib.allMedia, lib.albums, error));
    EXPECT_EQ (fileBytes (plain), (Bytes { 9 }));
}

TEST (LibraryDatabase, EmptyOrRelativeLibraryPathTouchesNothing)
{
    TempFolder folder;
    const auto oldCwd = juce::File::getCurrentWorkingDirectory();
    // The working directory is the temp folder, so anything created relative to it shows up in the
    // count below.
    folder.get().setAsCurrentWorkingDirectory();

    // An empty path, a relative folder, and a relative name with no trailing slash.
    for (const juce::String path : { juce::String(), juce::String ("relative/"), juce::String ("Assets") })
    {
        SCOPED_TRACE (path.toStdString());
        Library lib;
        EXPECT_FALSE (LibraryDatabase::load (path, lib.allMedia, lib.albums).ok);
        juce::String error;
        EXPECT_FALSE (LibraryDatabase::save (path, lib.allMedia, lib.albums, error));
        EXPECT_TRUE (error.isNotEmpty());
    }

    // Restored before the checks, and before the temp folder goes away at the end of the test.
    oldCwd.setAsCurrentWorkingDirectory();
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    // The root is checked too, because an empty folder path with the file name appended would
    // point there.
    EXPECT_FALSE (juce::File ("/Assets.db").exists());
}

TEST (LibraryDatabase, AFileTooLargeToReadIsMovedAsideNotReplaced)
{
    TempFolder folder;
    const auto db = folder.child ("Assets.db");
    writeBytes (db, { 1 });
    // truncate extends the one-byte file to one byte over the read limit without writing that much
    // data.
    ASSERT_EQ (::truncate (db.getFullPathName().toRawUTF8(), (off_t) LibraryDatabase::maxFileBytes + 1), 0);

    Library lib;
    const auto result = LibraryDatabase::load (folderPath (folder), lib.allMedia, lib.albums);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.shouldTellUser);
    ASSERT_TRUE (result.preservedCopy.existsAsFile());
    EXPECT_EQ (result.preservedCopy.getSize(), LibraryDatabase::maxFileBytes + 1);
    EXPECT_TRUE (result.canSave);   // the file is kept where the next save cannot reach it
    // The oversized file was moved, not copied, so the name Assets.db is free again.
    EXPECT_FALSE (db.exists());
}

TEST (ValueTreeStreamReader, StrictnessTable)
{
    struct Case { const char* what; Bytes input; bool complete; };
    // A node of the given type with no properties and no children.
    auto node = [] (const std::string& type) { return Encoder().str (type).count (0).count (0).bytes; };
    // Appends the tail bytes to a copy of b.
    auto withTail = [] (Bytes b, Bytes tail) { b.insert (b.end(), tail.begin(), tail.end()); return b; };

    // complete says whether the strict reader must accept the input. It must consume exactly one
    // root and nothing after it, and it refuses empty names and malformed UTF-8 in types, yet it
    // accepts an encoded surrogate. The lone lead byte is followed by '.', so no continuation byte
    // completes it. The mixed case covers markers 2, 3, 4, 7, 8 and 9, with its array holding two
    // one-byte values.
    const std::vector<Case> cases {
        { "a bare node",                      node ("Root"), true },
        { "bytes after the root",             withTail (node ("Root"), { 0xde, 0xad }), false },
        { "a second root",                    withTail (node ("Root"), node ("Root")), false },
        { "empty type",                       node (""), false },
        { "overlong UTF-8 in a type",         withTail ({ 0xc0, 0xba }, node ("x")), false },
        { "lone lead byte in a type",         withTail ({ 0xe9 }, node (".x")), false },
        { "lone continuation in a type",      withTail ({ 0x80 }, node ("x")), false },
        { "surrogate in a type",              withTail ({ 0xed, 0xa0, 0x80 }, node ("x")), true },
        { "UTF-8 type",                       node ("R\xc3\xa9sum\xc3\xa9"), true },
        { "property without a name",          Encoder().str ("R").count (1).str ("").raw ({ 0 }).count (0).bytes, false },
        { "int with the wrong size",          Encoder().str ("R").count (1).str ("p").raw ({ 1, 3, 1, 0, 0 }).count (0).bytes, false },
        { "text without its zero",            Encoder().str ("R").count (1).str ("p").raw ({ 1, 2, 5, 'a' }).count (0).bytes, false },
        { "every other kind of value",
          Encoder().str ("R").count (5)
                   .str ("t").raw ({ 1, 1, 2 }).str ("d").raw ({ 1, 9, 4 }).le (0x3ff8000000000000ull, 8)
                   .str ("b").raw ({ 1, 4, 8, 1, 2, 3 }).str ("r").raw ({ 1, 9, 7, 1, 2, 1, 1, 2, 1, 1, 3 })
                   .str ("u").raw ({ 1, 1, 9 }).count (0).bytes, true },
        { "array count beyond its size",      Encoder().str ("R").count (1).str ("r").raw ({ 1, 3, 7, 1, 9 }).count (0).bytes, false },
        { "a kind of value that does not exist", Encoder().str ("R").count (1).str ("p").raw ({ 1, 1, 10 }).count (0).bytes, false },
        { "a kind of value that does not exist, with a payload",
          Encoder().str ("R").count (1).str ("p").raw ({ 1, 3, 0xee, 1, 2 }).count (0).bytes, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = ValueTreeStreamReader::read (c.input.data(), c.input.size());
        EXPECT_EQ (result.complete, c.complete) << result.error;

        // Complete inputs must also serialise to the same bytes from our tree and from the
        // framework's.
        if (c.complete)
        {
            // Whatever reads completely reads the same through the framework.
            const auto framework = juce::ValueTree::readFromData (c.input.data(), c.input.size());
            juce::MemoryOutputStream ours, theirs;
            result.tree.writeToStream (ours);
            framework.writeToStream (theirs);
            EXPECT_EQ (toBytes (ours.getMemoryBlock()), toBytes (theirs.getMemoryBlock()));
        }
        else
        {
            EXPECT_TRUE (result.error.isNotEmpty());
        }
    }
}

TEST (ValueTreeStreamReader, ReadsEveryTextTheFrameworkWrites)
{
    // File names reach the library as raw bytes: whatever characters the
    // framework makes of them, what its writer stores must read back whole.
    const std::vector<juce::String> texts {
        {},
        "/media/clip.mov",
        juce::CharPointer_UTF8 ("/media/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88 \xf0\x9f\x8e\xa5.mov"),
        juce::String::fromUTF8 ("/media/caf\xe9.mov"),                  // Latin-1
        juce::String::fromUTF8 ("/media/\xed\xa0\xbd\xed\xb8\x80.mov"),   // a surrogate pair as two characters
        juce::String::charToString ((juce::juce_wchar) 0x10ffff),
        juce::String::charToString ((juce::juce_wchar) 0x110000),
        juce::String::fromUTF8 ("\xff\xbf\xbf\xbf"),
    };

    // Each text goes through the framework's writer as both url and name under an AssetLibrary
    // root; the strict reader must accept the result and serialise identical bytes.
    for (const auto& text : texts)
    {
        // Traced as hex bytes, because some of the texts are not printable.
        SCOPED_TRACE (juce::String::toHexString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()).toStdString());
        juce::ValueTree item ("Asset");
        item.setProperty ("url", text, nullptr);
        item.setProperty ("name", text, nullptr);
        juce::ValueTree root ("AssetLibrary");
        root.appendChild (item, nullptr);
        juce::MemoryOutputStream written;
        root.writeToStream (written);

        const auto result = ValueTreeStreamReader::read (written.getData(), written.getDataSize());
        ASSERT_TRUE (result.complete) << result.error;
        juce::MemoryOutputStream again;
        result.tree.writeToStream (again);
        EXPECT_EQ (toBytes (again.getMemoryBlock()), toBytes (written.getMemoryBlock()));
    }
}

TEST (ValueTreeStreamReader, LimitsPerNodeAndStreamAreDamage)
{
    // Small limits make each boundary reachable with only a few bytes.
    ValueTreeStreamReader::Limits small;
    small.maxPropertiesPerNode = 2;
    small.maxChildrenPerNode = 2;
    small.maxNames = 4;

    // Root R with one int property per name and no children.
    auto withProperties = [] (std::initializer_list<const char*> names)
    {
        Encoder e;
        e.str ("R").count ((juce::uint32) names.size());
        for (const char* name : names)
            e.propInt (name, 1);
        return e.count (0).bytes;
    };
    // Root R with n children of type c, none of which have properties or children.
    auto withChildren = [] (int n)
    {
        Encoder e;
        e.str ("R").count (0).count ((juce::uint32) n);
        for (int i = 0; i < n; ++i)
            e.str ("c").count (0).count (0);
        return e.bytes;
    };

    struct Case { const char* what; Bytes input; bool complete; };
    // Names are counted as distinct strings across node types and property names: R and a, each
    // used twice, make 2; R, a, b and c make 4, at the limit; adding d makes 5.
    const std::vector<Case> cases {
        { "properties at the limit",             withProperties ({ "a", "b" }), true },
        { "properties over the limit",           withProperties ({ "a", "b", "c" }), false },
        { "one name used over and over",         Encoder().str ("R").count (0).count (2).str ("R").count (1).propInt ("a", 1).count (0)
                                                          .str ("R").count (1).propInt ("a", 2).count (0).bytes, true },
        { "children at the limit",               withChildren (2), true },
        { "children over the limit",             withChildren (3), false },
        { "names at the limit",                  Encoder().str ("R").count (0).count (2).str ("a").count (1).propInt ("b", 1).count (0)
                                                          .str ("c").count (0).count (0).bytes, true },
        { "names over the limit",                Encoder().str ("R").count (0).count (2).str ("a").count (1).propInt ("b", 1).count (0)
                                                          .str ("c").count (1).propInt ("d", 1).count (0).bytes, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = ValueTreeStreamReader::read (c.input.data(), c.input.size(), small);
        EXPECT_EQ (result.complete, c.complete) << result.error;
    }
}

TEST (LibraryDatabase, ManyPropertiesOnOneNodeAreDamage)
{
    // The crafted file that kept the framework's reader busy for minutes: one
    // node with tens of thousands of different properties.
    Encoder e;
    // 40,000 distinct property names, a count the default limits refuse.
    e.str ("AssetLibrary").count (40000);
    for (int i = 0; i < 40000; ++i)
        e.propInt ("p" + std::to_string (i), i);
    e.count (0);

    const auto result = ValueTreeStreamReader::read (e.bytes.data(), e.bytes.size());
    EXPECT_FALSE (result.complete);
    // The node that was partly read does not come back with some of its properties; the tree has
    // none.
    EXPECT_EQ (result.tree.getNumProperties(), 0);
    EXPECT_TRUE (result.error.contains ("limit")) << result.error;
}

TEST (LibraryDatabase, AFileThatCannotBeExaminedIsNeitherEmptiedNorReplaced)
{
    // block puts something unreadable where the library lives and unblock clears it;
    // libraryPathIsAFile points the library path at a regular file named lib.
    struct Case
    {
        const char* what;
        std::function<void (const TempFolder&)> block, unblock;
        bool libraryPathIsAFile;
    };

    const auto db = [] (const TempFolder& f) { return f.child ("Assets.db"); };
    const std::vector<Case> cases {
        { "a folder in its place",
          [&] (const TempFolder& f) { db (f).getChildFile ("inside").create(); },
          [&] (const TempFolder& f) { db (f).deleteRecursively(); }, false },
        { "a link that leads to itself",
          [&] (const TempFolder& f) { ::symlink ("Assets.db", db (f).getFullPathName().toRawUTF8()); },
          [&] (const TempFolder& f) { db (f).deleteFile(); }, false },
        { "a FIFO in its place",
          [&] (const TempFolder& f) { ::mkfifo (db (f).getFullPathName().toRawUTF8(), 0600); },
          [&] (const TempFolder& f) { db (f).deleteFile(); }, false },
        { "the library folder is a file",
          [&] (const TempFolder& f) { f.child ("lib").replaceWithText ("x"); },
          [&] (const TempFolder& f) { f.child ("lib").deleteFile(); f.child ("lib").createDirectory(); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        // A trailing slash after lib makes the library folder a path through a file.
        const auto path = c.libraryPathIsAFile ? folder.child ("lib").getFullPathName() + "/" : folderPath (folder);
        c.block (folder);

        Library lib;
        auto result = LibraryDatabase::load (path, lib.allMedia, lib.albums);
        // Load fails and also forbids saving, so a later save cannot replace what load could not
        // read.
        EXPECT_FALSE (result.ok);
        EXPECT_FALSE (result.canSave);
        EXPECT_TRUE (result.shouldTellUser);
        EXPECT_TRUE (result.message.isNotEmpty());

        // Nothing is saved in its place until a load succeeds.
        fillSample (lib);
        juce::String error;
        EXPECT_FALSE (LibraryDatabase::save (path, lib.allMedia, lib.albums, error));
        EXPECT_TRUE (error.isNotEmpty());
        // lstat sees a link as a link; only a regular file at this name would mean save replaced
        // the blocker.
        struct stat entry {};
        const bool replaced = ::lstat (juce::File (path).getChildFile ("Assets.db").getFullPathName().toRawUTF8(), &entry) == 0
                              && S_ISREG (entry.st_mode);
        EXPECT_FALSE (replaced);

        // Once unblocked, load succeeds and saving is allowed again.
        c.unblock (folder);
        result = LibraryDatabase::load (path, lib.allMedia, lib.albums);
        EXPECT_TRUE (result.ok) << result.message;
        // Refilled, since the successful load replaced the collections' contents.
        fillSample (lib);
        EXPECT_TRUE (LibraryDatabase::save (path, lib.allMedia, lib.albums, error)) << error;
    }
}

TEST (LibraryDatabase, TemporaryFilesOfAKilledSaveAreRemovedByTheNextLoad)
{
    TempFolder folder;
    Library lib;
    fillSample (lib);
    juce::String error;
    ASSERT_TRUE (LibraryDatabase::save (folderPath (folder), lib.allMedia, lib.albums, error)) << error;
    // The good save's bytes, which the killed save must not have replaced.
    const auto saved = fileBytes (folder.child ("Assets.db"));

    // A save killed half way.
    ASSERT_TRUE (diesOfTheFileSizeLimit ([&]
    {
        juce::String ignored;
        LibraryDatabase::save (folderPath (folder), lib.allMedia, lib.albums, ignored);
    }));

    auto hidden = folder.get().findChildFiles (juce::File::findFiles, false, ".Assets.db.*");
    // Exactly one hidden temporary file, cut at the 16-byte limit.
    ASSERT_EQ (hidden.size(), 1);   // what the kill left behind
    EXPECT_EQ (hidden[0].getSize(), 16);

    // Other files, even with similar names, are not ours to remove.
    const char* notOurs[] = { ".Assets.db.bak", ".Assets.db.1234567", ".Assets.db.abc-12", ".Other.db.abcdef", "Assets.db.abcdef" };
    for (const char* name : notOurs)
        folder.child (name).replaceWithText ("keep");
    // A directory whose name has the leftover shape; only files are swept.
    folder.child (".Assets.db.Folder").createDirectory();

    Library back;
    EXPECT_TRUE (LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums).ok);
    EXPECT_EQ (back.allMedia.size(), 3);
    EXPECT_FALSE (hidden[0].exists());
    // Assets.db still holds the earlier save's bytes.
    EXPECT_EQ (fileBytes (folder.child ("Assets.db")), saved);

    for (const char* name : notOurs)
        EXPECT_TRUE (folder.child (name).existsAsFile()) << name;
    EXPECT_TRUE (folder.child (".Assets.db.Folder").isDirectory());
}

TEST (LibraryDatabase, ADamagedFileThatCannotBeKeptIsNotSavedOver)
{
    // A library folder whose path leaves room for the names the program saves
    // under (17 characters) but not for a further numbered copy: the damaged
    // file can be neither copied nor moved aside there.
    TempFolder base;
    // The path is grown in segments of at most 255 characters, the usual limit for one name, each
    // after a slash, until it is exactly 4,076 characters long. The -1 leaves room for the slash.
    auto folder = base.get().getFullPathName();
    constexpr int folderLength = 4076;

    while (folder.length() < folderLength)
        folder += "/" + juce::String::repeatedString ("d", juce::jmin (255, folderLength - folder.length() - 1));

    ASSERT_EQ (folder.length(), folderLength);
    ASSERT_TRUE (juce::File (folder).createDirectory());
    // With the slash that is 4,077 characters, and a 17-character name brings the full path to
    // 4,094.
    const auto path = folder + "/";

    // Written in place: the framework's writer goes through a longer temporary name.
    const auto writeInPlace = [] (const juce::String& file, const Bytes& bytes)
    {
        juce::FileOutputStream out ((juce::File (file)));
        ASSERT_TRUE (out.openedOk() && out.write (bytes.data(), bytes.size()));
    };

    // Takes the first copy name, so the damaged file would need a longer name, which does not fit.
    writeInPlace (path + "Assets-damaged.db", { 1, 2, 3 });   // an earlier, other copy

    Library lib;
    fillSample (lib);
    auto damaged = toBytes (LibraryDatabase::serialise (lib.allMedia, lib.albums));
    damaged.resize (damaged.size() - 5);
    writeInPlace (path + "Assets.db", damaged);

    Library back;
    const auto result = LibraryDatabase::load (path, back.allMedia, back.albums);
    EXPECT_TRUE (result.damaged);
    // No copy could be made, so preservedCopy stays a default File.
    EXPECT_EQ (result.preservedCopy, juce::File());
    // Saving is forbidden, since it would overwrite the only copy of the damaged bytes.
    EXPECT_FALSE (result.canSave);
    EXPECT_TRUE (result.shouldTellUser);
    // Recovery still returns the three items, which lie before the cut.
    EXPECT_EQ (back.allMedia.size(), 3);

    juce::String error;
    EXPECT_FALSE (LibraryDatabase::save (path, back.allMedia, back.albums, error));
    EXPECT_TRUE (error.isNotEmpty());
    // The damaged file keeps its bytes after the refused save.
    EXPECT_EQ (fileBytes (juce::File (path + "Assets.db")), damaged);
}

TEST (LibraryDatabase, ACopyIntoTheLibraryCutOffByAKillIsRemovedByTheNextLoad)
{
    TempFolder folder, card;
    const auto clip = card.child ("clip.mov");
    // 65,536 bytes, far beyond the child's 16-byte limit, so the copy is cut off.
    ASSERT_TRUE (clip.replaceWithData (std::string (65536, 'x').data(), 65536));

    // An import killed while it copies.
    ASSERT_TRUE (diesOfTheFileSizeLimit ([&]
    {
        auto target = folder.child ("clip.mov");
        juce::String ignored;
        CheckedCopy::copyFile (clip, target, {}, ignored);
    }));

    // The kill is expected to leave exactly one temporary .part file in the library folder.
    const auto left = folder.get().findChildFiles (juce::File::findFiles, false, ".corvela-copy-*.part");
    ASSERT_EQ (left.size(), 1);

    // Names like it that are not what a copy leaves are not ours to remove.
    const char* notOurs[] = { ".corvela-copy-.part", ".corvela-copy-12G4.part", ".corvela-copy-1234.partial",
                              "corvela-copy-1234.part", ".corvela-copy-0123456789abcdef01.part" };
    for (const char* name : notOurs)
        folder.child (name).replaceWithText ("keep");
    // A directory and a symbolic link whose names have the right shape are not regular files, so
    // they are kept; removing the link would not be allowed to touch the clip it points to.
    folder.child (".corvela-copy-abcd.part").createDirectory();
    ASSERT_TRUE (clip.createSymbolicLink (folder.child (".corvela-copy-abce.part"), false));

    Library back;
    EXPECT_TRUE (LibraryDatabase::load (folderPath (folder), back.allMedia, back.albums).ok);
    EXPECT_FALSE (left[0].exists());
    for (const char* name : notOurs)
        EXPECT_TRUE (folder.child (name).existsAsFile()) << name;
    EXPECT_TRUE (folder.child (".corvela-copy-abcd.part").isDirectory());
    EXPECT_TRUE (folder.child (".corvela-copy-abce.part").isSymbolicLink());
    // The source clip, which is the link's target, still has all 65,536 bytes.
    EXPECT_EQ (clip.getSize(), 65536);
}
