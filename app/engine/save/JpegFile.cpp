#include "engine/save/JpegFile.h"

#include "engine/save/CheckedFileStream.h"
#include "engine/save/StagedFile.h"

namespace JpegFile
{
    juce::String write (const juce::Image& image, const juce::File& target)
    {
        if (image.isNull())
            return "There is no picture to write.";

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
            return "Could not encode the picture for \"" + target.getFullPathName() + "\".";

        auto stream = CheckedFileStream::open (staged->getFile(), error);
        if (stream == nullptr)
            return error;

        stream->write (encoded.getData(), encoded.getDataSize());
        if (! stream->finish())
            return "Could not write \"" + target.getFullPathName() + "\": " + stream->getStatus()->describe() + ".";

        if (! staged->commitTo (target, error))
            return error;
        return {};
    }

    juce::File posterFrameFile (const juce::File& libraryFolder, int assetId)
    {
        return libraryFolder.getChildFile ("Thumbnails").getChildFile ("img" + juce::String (assetId) + ".jpg");
    }

    juce::String writePosterFrame (const juce::Image& image, const juce::File& libraryFolder, int assetId)
    {
        const auto file = posterFrameFile (libraryFolder, assetId);
        if (! file.getParentDirectory().isDirectory())
            file.getParentDirectory().createDirectory();
        return write (image, file);
    }
}
