#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*  A buffered output stream on a file that keeps the first write error, where
    the framework's file stream lets a full disk pass unnoticed once its buffer
    is flushed in a destructor. A writer that owns its stream (the framework's
    audio and image writers) may delete it: the error survives in the shared
    Status, which the caller reads afterwards. One thread at a time.
*/
class CheckedFileStream final : public juce::OutputStream
{
public:
    struct Status
    {
        int error = 0;          // errno of the first failure; 0 while all went well
        bool closed = false;    // flushed and closed without error
        juce::String describe() const;
    };

    /** Opens the file for writing from its start, emptying it. Null and an
        error text when it cannot be opened, naming shownAs (the file the user
        knows, where file is a staged one; file itself when empty). */
    static std::unique_ptr<CheckedFileStream> open (const juce::File& file, juce::String& errorText,
                                                    size_t bufferSize = 32768, const juce::File& shownAs = {});

    /** Flushes and closes; the outcome lands in the status. */
    ~CheckedFileStream() override;

    std::shared_ptr<const Status> getStatus() const   { return status; }
    bool hasFailed() const                            { return status->error != 0; }

    /** Flushes, syncs to the disk and closes; false when anything failed. */
    bool finish();

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    CheckedFileStream (int fd, size_t bufferSize);
    bool writeBuffer();
    bool writeAll (const char* data, size_t numBytes);
    void fail (int error);
    void closeDescriptor();

    int fd;
    juce::int64 filePosition = 0;   // where the buffer starts in the file
    juce::HeapBlock<char> buffer;
    size_t bufferSize, used = 0;
    std::shared_ptr<Status> status;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileStream)
};

/** The system's text for an errno value, through the translation mappings. */
juce::String systemErrorText (int error);
