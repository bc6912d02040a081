/*
 * Writes a picture as a JPEG without touching the target until the new file is complete. The
 * target is checked first, then a staged file is made beside it, the picture is encoded into
 * memory, and the bytes go through a checked stream whose finish reports write errors. Only then
 * does the staged file replace the target. Every failure returns its text before that commit, and
 * an empty string means success.
 */
#include "engine/save/JpegFile.h"

#include "engine/save/CheckedFileStream.h"
#include "engine/save/StagedFile.h"
#include "platform/FileNames.h"

namespace
{
    // The user's path on a line of its own, then why.
    juce::String failedToWrite (const juce::File& target, const juce::String& why)
    {
        return TRANS("Could not write the file:") + "\n" + FileNames::displayPath (target) + "\n" + why;
    }
}

namespace JpegFile
{
    juce::String write (const juce::Image& image, const juce::File& target)
    {
        // Checked before anything is staged, so a null image leaves no file behind.
        if (image.isNull())
            return "There is no picture to write.";

        // Checked before staging, so no staged file is made beside a target that cannot be
        // written.
        if (const auto why = SaveTargets::whyNotWritable (target); why.isNotEmpty())
            return why;

        juce::String error;
        auto staged = StagedFile::besides (target, error);
        if (staged == nullptr)
            return error;

        // Encoded in memory first: the framework's JPEG writer crashes when its
        // stream refuses a write (its error handler writes through a null flag).
        juce::MemoryOutputStream encoded;
        if (! juce::JPEGImageFormat().writeImageToStream (image, encoded))
            return failedToWrite (target, TRANS("The picture could not be encoded."));

        // The stream writes to the staged file, never to the target itself.
        auto stream = CheckedFileStream::open (staged->getFile(), error, 32768, target);
        if (stream == nullptr)
            return error;

        stream->write (encoded.getData(), encoded.getDataSize());
        // Write errors surface at finish, which flushes the stream; its status then describes the
        // first failure.
        if (! stream->finish())
            return failedToWrite (target, stream->getStatus()->describe());

        // Only here does the new picture take the target's place; the error text is filled when
        // that fails.
        if (! staged->commitTo (target, error))
            return error;
        return {};
    }

    juce::File posterFrameFile (const juce::File& libraryFolder, int assetId)
    {
        // For example, asset 42 maps to "Thumbnails/img42.jpg" inside the library folder.
        return libraryFolder.getChildFile ("Thumbnails").getChildFile ("img" + juce::String (assetId) + ".jpg");
    }

    juce::String writePosterFrame (const juce::Image& image, const juce::File& libraryFolder, int assetId)
    {
        const auto file = posterFrameFile (libraryFolder, assetId);
        // The folder is made only when it is missing; an existing folder is left as it is.
        if (! file.getParentDirectory().isDirectory())
            file.getParentDirectory().createDirectory();
        return write (image, file);
    }
}
