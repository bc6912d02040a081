/*
 * GoogleTest cases for AssetCollection, AlbumAsset and the asset id functions. RecordingListener
 * appends tagged entries to one shared log, so a test can check which notices arrive and in what
 * order across several listeners; its onCall hook lets a listener act while it is being notified.
 * fileNode builds the ValueTree form of a file item, which is used to load whole collections and
 * single FileAssets. The cases cover notice order and self-removal during a call, when notices are
 * and are not sent, how readFrom skips unknown types, id allocation across threads, and which item
 * findById returns when an id repeats.
 */
#include "library/AlbumAsset.h"
#include "library/AssetCollection.h"
#include "library/AssetIds.h"
#include "library/FileAsset.h"
#include "library/LibraryIcons.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
    // Records calls into a shared log, tagged with its name.
    struct RecordingListener : AssetCollectionListener
    {
        // Keeps a reference to the log, so the log must outlive the listener.
        RecordingListener (std::vector<std::string>& logToUse, std::string tag)
            : log (logToUse), name (std::move (tag)) {}

        void collectionChanged() override
        {
            log.push_back (name + ":changed");
            if (onCall) onCall();
        }

        void assetChanged (Asset* a) override
        {
            // An update that names an id the collection does not hold is logged as ":asset(null)".
            log.push_back (name + (a == nullptr ? ":asset(null)" : ":asset"));
            lastAsset = a;
        }

        std::vector<std::string>& log;
        std::string name;
        // Starts at a non-null value that is never dereferenced, so a test can tell an
        // assetChanged call with null apart from no call at all.
        Asset* lastAsset = reinterpret_cast<Asset*> (1);
        // Runs after each collectionChanged entry is logged, when it is set.
        std::function<void()> onCall;
    };

    // Builds a file item with type FileAsset::typeCode, the given id and url, and the name "n".
    juce::ValueTree fileNode (int id, const juce::String& url)
    {
        juce::ValueTree node ("Asset");
        node.setProperty ("type", FileAsset::typeCode, nullptr);
        node.setProperty ("id", id, nullptr);
        node.setProperty ("name", "n", nullptr);
        node.setProperty ("url", url, nullptr);
        return node;
    }
}

TEST (AssetCollection, ListenersAreCalledFromLastAddedToFirstAndMayRemoveThemselves)
{
    std::vector<std::string> log;
    AssetCollection collection;
    RecordingListener a (log, "a"), b (log, "b"), c (log, "c");

    collection.addListener (&a);
    collection.addListener (&b);
    collection.addListener (&c);
    collection.addListener (&b);        // already there: ignored
    collection.addListener (nullptr);   // ignored

    // b removes itself while it is being notified. The first add still reaches a after b, and the
    // second add no longer calls b.
    b.onCall = [&] { collection.removeListener (&b); };
    collection.add (new FileAsset (juce::File ("/media/x.mov")));
    EXPECT_EQ (log, (std::vector<std::string> { "c:changed", "b:changed", "a:changed" }));

    log.clear();
    collection.add (new FileAsset (juce::File ("/media/y.mov")));
    EXPECT_EQ (log, (std::vector<std::string> { "c:changed", "a:changed" }));
}

TEST (AssetCollection, RemoveClearAndUpdateNotifyOnlyWhenSomethingHappens)
{
    std::vector<std::string> log;
    AssetCollection collection;
    auto* asset = new FileAsset (juce::File ("/media/x.mov"));
    collection.add (asset);
    RecordingListener listener (log, "l");
    collection.addListener (&listener);

    // Removing an id that is not held sends no notice and leaves the size at 1.
    collection.remove (asset->getAssetId() + 1);
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (collection.size(), 1);

    // assetUpdated passes the item with that id to assetChanged, or null when no item matches.
    collection.assetUpdated (asset->getAssetId());
    EXPECT_EQ (listener.lastAsset, asset);
    collection.assetUpdated (asset->getAssetId() + 1);
    EXPECT_EQ (listener.lastAsset, nullptr);

    log.clear();
    collection.remove (asset->getAssetId());
    EXPECT_EQ (log, (std::vector<std::string> { "l:changed" }));
    EXPECT_EQ (collection.size(), 0);

    collection.add (new FileAsset (juce::File ("/media/y.mov")));
    log.clear();
    // clear empties the collection without a notice, unlike remove.
    collection.clear();
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (collection.size(), 0);
    EXPECT_EQ (collection.getAsset (0), nullptr);
}

TEST (AlbumAsset, DuplicateIdsAndNotices)
{
    std::vector<std::string> log;
    AlbumAsset album ("trip");
    RecordingListener listener (log, "l");
    album.addListener (&listener);

    // Adding 7 a second time is kept and notifies again, so three adds give three notices.
    album.addId (7);
    album.addId (9);
    album.addId (7);
    EXPECT_EQ (log.size(), 3u);

    // Only the first 7 is removed, which leaves 9 and then the second 7.
    album.removeId (7);
    ASSERT_EQ (album.getNumIds(), 2);
    EXPECT_EQ (album.getId (0), 9);
    EXPECT_EQ (album.getId (1), 7);
    EXPECT_EQ (log.size(), 4u);

    // Removing an absent id and clearing send no notice, and an empty album still has a valid
    // picture.
    album.removeId (42);
    album.clear();
    EXPECT_EQ (log.size(), 4u);
    EXPECT_EQ (album.getNumIds(), 0);
    EXPECT_TRUE (album.getThumbnailImage().isValid());
}

// The tree holds four children. Child 12 has type 0 and is skipped together with its nested child
// 13. The album's two entries for id 11 are both kept, and 15 is a file item, so three items
// result.
TEST (AssetCollection, ReadFromBuildsKnownTypesAndNotifiesOnce)
{
    std::vector<std::string> log;
    AssetCollection collection;
    RecordingListener listener (log, "l");
    collection.addListener (&listener);

    juce::ValueTree tree ("Assets");
    tree.appendChild (fileNode (11, "/media/a.MOV"), nullptr);
    auto unknown = fileNode (12, "/media/b.mov");
    unknown.setProperty ("type", 0, nullptr);
    unknown.appendChild (fileNode (13, "/media/c.mov"), nullptr);
    tree.appendChild (unknown, nullptr);
    juce::ValueTree album ("Asset");
    album.setProperty ("type", AlbumAsset::typeCode, nullptr);
    album.setProperty ("id", 14, nullptr);
    album.setProperty ("importms", (juce::int64) 1 << 40, nullptr);
    for (int id : { 11, 11 })
        album.appendChild (juce::ValueTree ("a").setProperty ("id", id, nullptr), nullptr);
    tree.appendChild (album, nullptr);
    tree.appendChild (fileNode (15, "/media/d.m4a"), nullptr);

    // The whole load sends a single changed notice.
    collection.readFrom (tree);
    EXPECT_EQ (log, (std::vector<std::string> { "l:changed" }));
    ASSERT_EQ (collection.size(), 3);
    EXPECT_EQ (collection.findById (12), nullptr);
    EXPECT_EQ (collection.findById (13), nullptr);

    auto* video = dynamic_cast<FileAsset*> (collection.findById (11));
    auto* audio = dynamic_cast<FileAsset*> (collection.findById (15));
    auto* readAlbum = dynamic_cast<AlbumAsset*> (collection.findById (14));
    ASSERT_TRUE (video != nullptr && audio != nullptr && readAlbum != nullptr);
    EXPECT_TRUE (video->getThumbnailImage() == LibraryIcons::videoAsset());
    EXPECT_TRUE (audio->getThumbnailImage() == LibraryIcons::audioAsset());
    EXPECT_EQ (readAlbum->getNumIds(), 2);
    EXPECT_EQ (readAlbum->getImportTime(), (juce::int64) 1 << 40);

    log.clear();
    // Reading an invalid tree still sends one notice.
    collection.readFrom (juce::ValueTree());
    EXPECT_EQ (log, (std::vector<std::string> { "l:changed" }));
}

// Ids read from a file count as in use while their items live, and clear releases them.
TEST (AssetIds, NewIdsAvoidIdsHeldByLiveAssetsIncludingLoadedOnes)
{
    AssetCollection collection;
    juce::ValueTree tree ("Assets");
    tree.appendChild (fileNode (123456, "/media/a.mov"), nullptr);
    collection.readFrom (tree);
    EXPECT_TRUE (isAssetIdInUse (123456));

    collection.clear();
    EXPECT_FALSE (isAssetIdInUse (123456));
}

TEST (AssetIds, ConcurrentCallersNeverShareAnId)
{
    // Four threads take 20000 ids each. All 80000 must be distinct and non-zero, and they are
    // released at the end so later tests find them free.
    constexpr int perThread = 20000;
    std::vector<std::vector<int>> ids (4);
    std::vector<std::thread> threads;

    for (auto& list : ids)
        threads.emplace_back ([&list] { for (int i = 0; i < perThread; ++i) list.push_back (nextAssetId()); });

    for (auto& t : threads)
        t.join();

    std::set<int> all;
    for (auto& list : ids)
        for (int id : list)
        {
            EXPECT_NE (id, 0);
            all.insert (id);
        }

    EXPECT_EQ (all.size(), (size_t) 4 * perThread);

    for (int id : all)
        releaseAssetId (id);
}

TEST (AssetCollection, FindByIdFindsTheFirstItemOfAnIdThroughEveryChange)
{
    // A library file may hold one id twice; the first item is always the one found.
    AssetCollection collection;
    juce::ValueTree tree ("Assets");
    // The urls get ids 5, 6 and 5, in that order.
    for (const auto* url : { "/m/first.mov", "/m/other.mov", "/m/second.mov" })
        tree.appendChild (fileNode (juce::String (url) == "/m/other.mov" ? 6 : 5, url), nullptr);
    collection.readFrom (tree);

    const auto urlOf = [&collection] (int id)
    {
        auto* item = dynamic_cast<FileAsset*> (collection.findById (id));
        return item != nullptr ? item->getFile().getFullPathName() : juce::String ("none");
    };

    EXPECT_EQ (urlOf (5), "/m/first.mov");
    // remove takes out the first item with id 5, so the second one becomes the item found.
    collection.remove (5);
    EXPECT_EQ (urlOf (5), "/m/second.mov");

    auto* later = new FileAsset();
    later->readFrom (fileNode (5, "/m/later.mov"));
    // The later item with id 5 goes after the existing one, so findById still finds second.mov
    // until that item is removed.
    collection.add (later);
    EXPECT_EQ (urlOf (5), "/m/second.mov");
    collection.remove (5);
    EXPECT_EQ (urlOf (5), "/m/later.mov");
    EXPECT_EQ (urlOf (6), "/m/other.mov");

    collection.clear();
    EXPECT_EQ (urlOf (6), "none");
    // Reading the same tree after clear restores first.mov as the item found for id 5.
    collection.readFrom (tree);
    EXPECT_EQ (urlOf (5), "/m/first.mov");
    EXPECT_EQ (urlOf (7), "none");
}
