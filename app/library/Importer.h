#pragma once

#include "engine/AudioPlayer.h"
#include "engine/VideoPlayer.h"
#include "library/AssetCollection.h"
#include "library/ClipPictureWorkers.h"
#include "library/FileAsset.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

/*  Adds media files to the library: each file is probed with the two players,
    gets a library item with a permanent thumbnail and joins the All Media
    collection. Files on a removable, network, optical or RAM drive are first
    copied into the library folder, so the library keeps them when that drive
    is gone.

    Contract: one thread at a time drives an importer: the import worker (set
    with setWorker; its exit request cancels) or the message thread (a saved
    file added to the library). Sound files go through the owner's players,
    which nobody else may drive or pull meanwhile; video clips are read
    without them, during importFiles on picture threads of its own that it
    joins before it returns. The collection and the callbacks marked so
    are touched only on the message thread: from a worker under the
    message-manager lock, which a cancel request abandons; the items finished
    by then wait for addWaitingItems.
*/
class Importer final
{
public:
    Importer (VideoPlayer& videoPlayer, AudioPlayer& audioPlayer, AssetCollection& allMedia);
    ~Importer();

    /** The thread whose exit request cancels the import (null: the calling
        thread is the message thread, nothing cancels). */
    void setWorker (juce::Thread* worker);

    /** Where copies and thumbnails go; by default the settings' library folder. */
    void setLibraryFolder (const juce::File& folder);
    juce::File getLibraryFolder() const;

    /** Takes the next numSamples samples of every channel of block; false
        ends the sound early. */
    using SoundConsumer = std::function<bool (const juce::AudioBuffer<float>& block, int numSamples)>;

    /** Hands the whole sound of the clip the video player has open, block by
        block, to consume, and says whether all of it was taken. The owner
        renders through its effect chain; without one the clip's own sound is
        pulled from the player. Import thread. */
    std::function<bool (const SoundConsumer& consume)> renderSound;

    /** Called after each file (whatever came of it), on the message thread or
        under the message-manager lock. */
    std::function<void()> fileDone;

    /** Imports each path in order until cancelled; status gets the name of the
        file about to be imported. While a clip is copied, the pictures of the
        clips before it are read on worker threads; items, errors and fileDone
        still come in the paths' order. */
    void importFiles (const juce::StringArray& paths, const std::function<void (const juce::String&)>& status = {});

    /** Imports one file; true when an item was made and added. */
    bool importFile (const juce::File& file);

    /** Adds the items a cancelled worker finished but could not hand over
        (a cancel gives up the message-manager lock), in the paths' order.
        Message thread, after the worker has ended; items not taken in are
        discarded with their copies when the importer goes. */
    void addWaitingItems();

    /** One line per file that failed ("name: reason"); empty when none did. */
    juce::String getErrorText() const          { return errors.joinIntoString ("\n"); }
    const std::vector<int>& getImportedIds() const  { return importedIds; }
    void clearResults();

    bool isCancelled() const;

private:
    enum class Placed { inPlace, copied, cancelled, failed };

    struct PlacedClip
    {
        juce::File given, file;
        Placed placement = Placed::failed;
        juce::String placementError;
        ClipPictureWorkers::Ticket picture;   // read ahead; null: read when examined
    };

    /** What became of one file before it joins the library. */
    struct Outcome
    {
        juce::File given, file;
        Placed placement = Placed::failed;
        juce::String placementError;        // why it could not be copied
        std::unique_ptr<FileAsset> asset;   // the item made, not yet added
        bool accepted = false;              // a player took the file's type
        bool added = false;
        bool thumbnailFailed = false;       // the item has no picture of its own
        std::string errorText;
    };

    static juce::String translated (const std::string& text);

    static bool isReadAhead (const juce::File& file);
    Placed placeInLibrary (const juce::File& file, juce::File& placed, juce::String& errorText);
    Outcome examine (const PlacedClip& clip, const ClipPictureWorkers::Picture* picture);
    void conclude (std::vector<Outcome>& outcomes);
    void addToLibrary (Outcome& outcome);
    void discard (Outcome& outcome);
    std::unique_ptr<FileAsset> importVideoClip (const juce::File& file, const ClipPictureWorkers::Picture& picture,
                                                std::string& errorText);
    std::unique_ptr<FileAsset> importWithVideoPlayer (const juce::File& file, std::string& errorText);
    std::unique_ptr<FileAsset> importWithAudioPlayer (const juce::File& file, std::string& errorText);
    juce::Image renderWaveform();
    bool renderPlainSound (const SoundConsumer& consume);
    void writeThumbnail (Asset& asset, const juce::Image& picture);
    void writeThumbnail (Asset& asset, const juce::Image& picture, const juce::MemoryBlock& jpeg);
    bool onMessageThread (const std::function<void()>& work);
    void addError (const juce::File& file, const juce::String& text);

    VideoPlayer& video;
    AudioPlayer& audio;
    AssetCollection& allMedia;
    juce::Thread* worker = nullptr;
    juce::File libraryFolder;
    juce::StringArray errors;
    std::vector<int> importedIds;
    bool thumbnailFailed = false;   // by the last writeThumbnail of examine
    std::vector<Outcome> waiting;   // finished when a cancel took the lock away

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Importer)
};
