#pragma once

#include "library/AssetCollection.h"
#include "library/ThumbnailPlayer.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

/*  Gives items their thumbnail pictures off the message thread.

    Camera clips (start): temporary thumbnails "<name><creation ms>.jpg" in the
    given folder (a frame for ".mov", the waveform for ".m4a" and ".wav"); one
    that already exists is reused when it decodes and made again otherwise.

    Library items (startStored): the thumbnail file each item names, read only
    when it is a regular file directly inside the library's thumbnail folder;
    one there that does not decode is made again in its place. Items whose
    thumbnail is missing or elsewhere keep their picture.

    Thumbnails are written to a temporary name and renamed into place. The
    sound of an ".m4a" is pulled in blocks into the waveform's columns; no
    temporary sound file is written.

    Contract: the message thread calls start/stop and owns the collection; the
    worker thread sees only a copy of the clips' ids and files and its own
    player; results reach the assets on the message thread, one assetUpdated
    per clip. The owner destroys the updater (which joins the worker) before
    the collection, or calls stop() first.
*/
class ThumbnailUpdater final : private juce::Thread,
                               private juce::AsyncUpdater
{
public:
    using PlayerFactory = std::function<std::unique_ptr<ThumbnailPlayer>()>;

    /** With the program's thumbnail player (one of its own per run of
        clips), or another factory (tests). */
    explicit ThumbnailUpdater (PlayerFactory playerFactory = createVideoThumbnailPlayer);
    ~ThumbnailUpdater() override;

    /** Message thread. Takes a copy of the collection's file items and makes
        their thumbnails in folder (created when missing), in place of any clip
        not yet started from an earlier call. Does nothing for a folder that is
        not an absolute path. */
    void start (AssetCollection& collection, const juce::File& folder);

    /** Message thread. As start, for library items and their stored
        thumbnails in folder (the library's "Thumbnails"). Only items whose
        picture changes are announced. With several updaters, each takes the
        items at the positions part, part + parts, part + 2 * parts ... so
        that they read side by side. */
    void startStored (AssetCollection& collection, const juce::File& folder, int part = 0, int parts = 1);

    /** Message thread. As startStored for the one item with that id (whose
        thumbnail did not decode when the library screen read it), after the
        items still waiting when the updater works on that collection and
        folder already. */
    void remakeStored (AssetCollection& collection, const juce::File& folder, int id);

    /** Message thread. Drops the clips not yet done and results not yet
        applied, asks the clip in progress to give up and waits at most
        timeoutMs for it. True when the worker is idle; otherwise it finishes
        that clip on its own and discards it. The worker is never killed. */
    bool stop (int timeoutMs = 200);

    /** True while a clip is being worked on or waits. Any thread. */
    bool isBusy() const;

    /** "TempThumbs" in the library folder of the settings. */
    static juce::File defaultFolder();

    /** The thumbnail's file name for a media file: its name without extension,
        its creation time in ms (0 when unknown), ".jpg". */
    static juce::String thumbnailName (const juce::File& mediaFile);

private:
    struct Clip
    {
        int id = 0;
        juce::File file;
        juce::File thumbnail;       // where its thumbnail is (or goes)
        bool makeWhenMissing = true;
        bool announceAlways = true; // also when it gets no picture
    };

    struct Thumbnail
    {
        juce::File file;        // empty: no picture for this clip
        juce::Image picture;    // decoded from file
    };

    struct Done
    {
        juce::uint32 generation = 0;
        Clip clip;
        Thumbnail thumbnail;
    };

    void run() override;
    void handleAsyncUpdate() override;
    void startClips (AssetCollection&, const juce::File& folder, std::deque<Clip>);
    static std::optional<Clip> storedClip (Asset*, const juce::File& folder);

    Thumbnail makeThumbnail (const Clip& clip, const juce::File& folder, juce::uint32 generation);
    juce::Image makeImage (const juce::File& mediaFile, juce::uint32 generation);
    juce::Image renderSoundWaveform (ThumbnailPlayer& player, juce::uint32 generation);
    bool isCancelled (juce::uint32 generation) const;

    const PlayerFactory createPlayer;
    std::unique_ptr<ThumbnailPlayer> player;   // worker thread only

    mutable std::mutex lock;
    std::condition_variable idleChanged;
    std::deque<Clip> queue;                    // guarded by lock
    juce::File thumbnailFolder;                // guarded by lock
    bool busy = false;                         // guarded by lock
    std::vector<Done> results;                 // guarded by lock
    std::atomic<juce::uint32> generation { 0 };

    AssetCollection* collection = nullptr;     // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailUpdater)
};
