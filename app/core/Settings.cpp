/*
 * Keeps the process settings store and opens it with fixed options. Before the store is pointed at
 * its file, openStore checks that an existing non-empty file parses with a PROPERTIES root. If it
 * does not, keepAside saves it under a numbered ".damaged-N" name. An existing copy with the same
 * bytes is reused; otherwise the next free name is taken, or the oldest copy is replaced. The file
 * is saved through a freshly created copy or, failing that, by renaming the original. The
 * library-path readers fall back to a folder under the user's documents.
 */
#include "core/Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

juce::ApplicationProperties* appSettings = new juce::ApplicationProperties();

namespace
{
    const juce::String damagedCopyInfix (".damaged-");

    juce::File numberedCopy (const juce::File& file, int number)
    {
        return file.getSiblingFile (file.getFileName() + damagedCopyInfix + juce::String (number));
    }

    // A copy already kept with exactly these bytes, so a file that stays damaged
    // over several starts is kept once.
    juce::File findCopyWithBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        for (int n = 1; n <= Settings::maxDamagedCopies; ++n)
        {
            const auto copy = numberedCopy (file, n);
            juce::MemoryBlock existing;

            // Sizes are compared first, so only copies of the same size are loaded and compared
            // byte for byte.
            if (copy.getSize() == (juce::int64) bytes.getSize() && copy.loadFileAsData (existing) && existing == bytes)
                return copy;
        }

        return {};
    }

    // The first free number; when all are taken, the oldest copy makes room.
    juce::File nextCopyName (const juce::File& file)
    {
        juce::File oldest;

        for (int n = 1; n <= Settings::maxDamagedCopies; ++n)
        {
            const auto copy = numberedCopy (file, n);

            if (! copy.exists())
                return copy;

            // A default File means there is no candidate yet. When copies 1 to 5 all exist, the
            // one with the earliest modification time is deleted and its name is reused.
            if (oldest == juce::File() || copy.getLastModificationTime() < oldest.getLastModificationTime())
                oldest = copy;
        }

        oldest.deleteFile();
        return oldest;
    }

    // Writes a new file (never one that exists) and flushes it to the disk.
    bool writeNewFile (const juce::File& target, const juce::MemoryBlock& bytes, int& error)
    {
        // O_EXCL makes the open fail when the name already exists, so a copy never overwrites a
        // file. Mode 0600 limits the copy to its owner.
        const int fd = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            error = errno;
            return false;
        }

        auto* data = static_cast<const char*> (bytes.getData());
        size_t left = bytes.getSize();
        bool ok = true;

        while (ok && left > 0)
        {
            const ssize_t written = ::write (fd, data, left);

            // An interrupted write is retried. A zero or other negative result ends the loop with
            // ok false.
            if (written < 0 && errno == EINTR)
                continue;

            ok = written > 0;
            data += ok ? written : 0;
            left -= ok ? (size_t) written : 0;
        }

        // fsync runs only after a complete write, so the bytes are on disk before the copy is
        // reported. errno here comes from whichever of write or fsync failed.
        if (! ok || ::fsync (fd) != 0)
        {
            error = errno;
            ok = false;
        }

        ::close (fd);

        // A partial or unsynced file is removed, so a later start does not take it for a kept
        // copy.
        if (! ok)
            ::unlink (target.getFullPathName().toRawUTF8());

        return ok;
    }

    // A copy of the damaged file, or when even that fails (a full disk, a file
    // that cannot be read) the file itself moved to the copy's name.
    juce::File keepAside (const juce::File& file, juce::String& reason)
    {
        juce::MemoryBlock bytes;
        const bool readable = file.loadFileAsData (bytes);

        // When a copy with identical bytes already exists, it is returned and nothing is written.
        if (readable)
            if (auto existing = findCopyWithBytes (file, bytes); existing != juce::File())
                return existing;

        const auto copy = nextCopyName (file);
        int error = EIO;

        if (readable && writeNewFile (copy, bytes, error))
            return copy;

        // RENAME_NOREPLACE makes the move fail rather than replace a file at the copy's name. This
        // path also covers a file that could not be read.
        if (::renameat2 (AT_FDCWD, file.getFullPathName().toRawUTF8(),
                         AT_FDCWD, copy.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0)
            return copy;

        // For a readable file the reason is the failed write. Otherwise it is the rename's errno.
        reason = std::strerror (readable ? error : errno);
        return {};
    }
}

namespace Settings
{
    juce::PropertiesFile::Options storageOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Corvela";
        options.filenameSuffix = "settings";
        // The XDG config folder; an empty folder name would give ~/.Corvela.
        options.folderName = ".config/Corvela";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        options.commonToAllUsers = false;
        return options;
    }

    OpenResult openStore (juce::ApplicationProperties& store)
    {
        const auto options = storageOptions();
        const auto file = options.getDefaultFile();
        OpenResult result;

        // What the store cannot read it starts afresh from and overwrites at
        // its next save.
        if (file.existsAsFile() && file.getSize() > 0 && juce::parseXMLIfTagMatches (file, "PROPERTIES") == nullptr)
        {
            result.damaged = true;
            juce::String reason;
            result.keptAside = keepAside (file, reason);

            if (result.keptAside != juce::File())
                result.message = TRANS ("The settings file could not be read. A copy was kept as:")
                                 + "\n" + result.keptAside.getFullPathName();
            else
                result.message = TRANS ("The settings file could not be read, and a copy of it could not be kept:")
                                 + "\n" + file.getFullPathName() + "\n" + reason;
        }

        // This runs in every case, and only after any damaged file was copied or moved, so the
        // store's next save cannot overwrite that file first.
        store.setStorageParameters (options);
        return result;
    }

    juce::String withTrailingSeparator (const juce::String& folder)
    {
        if (folder.isEmpty())
            return folder;
        // Every trailing "/" is stripped and one is added, so "/a//" becomes "/a/". An empty
        // folder stays empty rather than becoming "/".
        return folder.trimCharactersAtEnd ("/") + "/";
    }

    juce::String defaultLibraryPath()
    {
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        return withTrailingSeparator (documents.getFullPathName()) + "ARDVANE Corvela/Media/";
    }

    juce::String getLibraryPath()
    {
        juce::String stored;
        // Without the store or its user settings, stored stays empty and the default path is used.
        if (appSettings != nullptr)
            if (auto* settings = appSettings->getUserSettings())
                stored = settings->getValue (SettingsKeys::libraryPath);

        // Empty or relative stored values both give the default path.
        if (! juce::File::isAbsolutePath (stored))
            return defaultLibraryPath();
        return withTrailingSeparator (stored);
    }
}
