// The import operations of the main content: files chosen, dropped or picked
// from the camera become library items.
#include "ui/MainContentComponent.h"

#include "core/UninterruptibleWork.h"
#include "engine/save/SaveJob.h"
#include "library/FileAsset.h"
#include "library/Importer.h"
#include "ui/browser/BrowserMode.h"
#include "ui/dialogs/FileImporter.h"

using namespace juce;

std::unique_ptr<Importer> MainContentComponent::makeImporter()
{
    auto importer = std::make_unique<Importer> (videoPlayer, audioPlayer, browser->getAllMedia());
    auto* raw = importer.get();

    // An ".m4a" file's waveform comes from its sound rendered as the editor
    // would play it, with the device silenced meanwhile.
    importer->renderSound = [this, raw] (const Importer::SoundConsumer& consume)
    {
        return renderImportSound (consume, [raw] { return raw->isCancelled(); });
    };

    // A new item shows at once in the Recently Added list.
    importer->fileDone = [this]
    {
        if (browser->getMode() == BrowserMode::recentlyAdded)
            browser->refresh();
    };
    return importer;
}

void MainContentComponent::importFiles (const StringArray& paths)
{
    ImportPrompts::warnIfWanted();

    importedAssetIds.clear();
    importErrorText.clear();

    auto importer = makeImporter();
    bool finished = false;
    {
        const ScopedUninterruptibleWork writing;   // a quit waits for the import
        finished = ImportPrompts::runWithProgress (*importer, paths);
    }

    importer->addWaitingItems();   // the clips a cancel came after

    importedAssetIds = importer->getImportedIds();
    importErrorText = importer->getErrorText();

    if (finished)
        ImportPrompts::showErrors (importErrorText);

    if (! paths.isEmpty())
    {
        browser->saveLibrary();
        assetClicked (-1);
    }
}

bool MainContentComponent::importFile (const File& file)
{
    auto importer = makeImporter();
    const bool imported = importer->importFile (file);

    for (const auto id : importer->getImportedIds())
        importedAssetIds.push_back (id);

    if (importer->getErrorText().isNotEmpty())
        importErrorText = importer->getErrorText();

    return imported;
}

void MainContentComponent::importSelectedCameraFiles()
{
    std::vector<int> selected;
    browser->getSelectedAssetIds (selected);

    StringArray paths;
    for (const auto id : selected)
        if (auto* item = dynamic_cast<FileAsset*> (browser->getCameraAssets().findById (id)))
            paths.add (item->getFile().getFullPathName());

    importFiles (paths);
}

bool MainContentComponent::renderImportSound (const SaveJob::BlockConsumer& consume, std::function<bool()> cancelled)
{
    // The render drives the video player as the current player; it stays
    // current afterwards, closed, as after Back. It becomes current only once
    // the device is silent, so the device never pulls it beside the render.
    if (! takeOverAudio())
        return false;
    currentPlayer = &videoPlayer;

    SaveHooks hooks;
    hooks.shouldCancel = std::move (cancelled);
    SaveJob job (makeSaveRig(), hooks);
    const auto result = job.renderBlocks (consume);

    giveBackAudio();
    return result.saved;
}
