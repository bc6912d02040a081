#include "library/FileAsset.h"

#include "library/LibraryIcons.h"
#include "platform/FileNames.h"
#include "platform/SafeFiles.h"

FileAsset::FileAsset()
    : Asset (juce::String())
{
}

FileAsset::FileAsset (const juce::File& f)
    : Asset (FileNames::displayName (f))
{
    setFile (f);
}

void FileAsset::setFile (const juce::File& newFile)
{
    file = newFile;

    // Shown while its thumbnail is read, and when it has none.
    builtInPicture = FileNames::hasExtension (file, "mov") ? LibraryIcons::videoAsset()
                                                           : LibraryIcons::audioAsset();
}

void FileAsset::writeTo (juce::ValueTree& node) const
{
    Asset::writeTo (node);
    node.setProperty (AssetProperties::url, file.getFullPathName(), nullptr);
}

void FileAsset::readFrom (const juce::ValueTree& node)
{
    setFile (storedPath (node.getProperty (AssetProperties::url).toString()));
    Asset::readFrom (node);
}

bool FileAsset::rename (juce::String& newName, juce::String* errorText)
{
    // The user's path on a line of its own, then why, as the file
    // operations say it.
    auto fail = [this, errorText] (const juce::String& why)
    {
        if (errorText != nullptr)
            *errorText = TRANS ("Could not rename the file:") + "\n" + FileNames::displayPath (file) + "\n" + why;
        return false;
    };

    auto passOn = [errorText] (const juce::String& text)
    {
        if (errorText != nullptr)
            *errorText = text;
        return false;
    };

    if (newName.containsChar ('/') || newName.containsChar (0))
        return fail (TRANS ("A name cannot contain a slash (/)."));

    const int lastDot = newName.lastIndexOfChar ('.');
    const auto base = lastDot >= 0 ? newName.substring (0, lastDot) : newName;

    if (base.isEmpty())
        return fail (TRANS ("The name is empty."));

    if (file.getFullPathName().isEmpty())
        return fail (TRANS ("The item has no media file."));

    // The extension keeps its own bytes, which need not be UTF-8.
    const auto ext = FileNames::extensionOf (file);
    const auto folder = FileNames::folderOf (file);

    const auto wanted = base.toStdString() + ext;

    if (wanted == "." || wanted == "..")
        return fail (TRANS ("This name is not allowed."));

    if (wanted.size() > FileNames::maxNameBytes)
        return fail (TRANS ("The name is too long."));

    auto target = FileNames::childOf (folder, wanted);

    if (target == file)
    {
        newName = FileNames::displayName (target);
        return true;
    }

    juce::String error;

    if (SafeFiles::isSameFile (file, target))
    {
        // Another spelling of the same file (a hard link or a case-insensitive
        // drive such as a camera's card): renaming in place is safe.
        if (! SafeFiles::renameSameFile (file, target, error))
            return passOn (error);
    }
    else
    {
        bool moved = false;

        // A file may appear under the chosen name between the check and the
        // move; the move never replaces, so try the next free name instead.
        for (int attempt = 0; attempt < 16 && ! moved; ++attempt)
        {
            if (target.exists())
                target = FileNames::firstFreeChild (folder, wanted);

            if (SafeFiles::moveWithoutReplacing (file, target, error))
                moved = true;
            else if (! target.exists())
                return passOn (error);
        }

        if (! moved)
            return passOn (error);
    }

    newName = FileNames::displayName (target);
    file = target;
    return true;
}
