#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <optional>

/** Shows an update notice: the title and text of an information box. */
using UpdateNotifier = std::function<void (const juce::String& title, const juce::String& message)>;

/** A background thread that fetches one short text from the update server and
    may show one notice.

    Who starts: the owner, on the message thread, through a subclass.
    Who stops: the owner calls requestStop() before the windows and the
    settings store go (no notice is shown after it, and it never waits), then
    stop() or the destructor, which wait, so the thread never outlives its
    owner. The wait is short, except while a connection to a host that does
    not answer is under way: that attempt runs out its time-out first.
    The notifier runs on the check's thread while it holds the message-manager
    lock; no notice starts once requestStop() has begun.
*/
class UpdateCheckThread : public juce::Thread
{
public:
    static constexpr int connectionTimeoutMs = 5000;
    static constexpr int defaultOverallTimeoutMs = 15000;
    static constexpr int maxBodyBytes = 1024;      // a version text is one short line

    /** The machine-wide value that names the update server's base address. */
    static constexpr const char* serverAddressValueName = "UpdateServer";

    /** The update server's base address from the machine-wide settings
        (value "UpdateServer"); "" means that no check is made. */
    static juce::String buildServerAddress();

    /** The program's notifier: an asynchronous information box owned by no
        window, opened from the message thread's queue. Message thread, or a
        thread holding the message-manager lock. */
    static void showNoticeBox (const juce::String& title, const juce::String& message);

    ~UpdateCheckThread() override;

    /** How long a check may take from its request to the end of the body
        before it gives up. Before the thread starts. */
    void setOverallTimeout (int milliseconds)       { overallTimeoutMs = milliseconds; }

    /** Asks a running check to end and cancels its download, without waiting.
        Any thread but the check's own. */
    void requestStop();

    /** requestStop(), then waits for the check to end: within about a second,
        or up to the connection time-out while a host that does not answer is
        being reached. Any thread but the check's own. */
    void stop();

protected:
    UpdateCheckThread (const juce::String& threadName, juce::String serverAddress, UpdateNotifier notifier);

    /** The server's base address without a trailing "/"; "" means no checks. */
    const juce::String& getServerAddress() const     { return serverAddress; }

    /** GETs the server's base address followed by path (already escaped). The
        body as text when the server answered 200 with at most maxBodyBytes
        before the overall deadline; nothing otherwise. Check's thread. */
    std::optional<juce::String> fetch (const juce::String& path);

    /** Shows a notice under the message-manager lock, unless the check is
        asked to stop first. Check's thread. */
    void notify (const juce::String& title, const juce::String& message);

private:
    std::optional<juce::String> readBody (juce::InputStream& stream, juce::uint32 startTime);
    void setActiveStream (juce::WebInputStream* stream);

    const juce::String serverAddress;
    const UpdateNotifier notifier;
    int overallTimeoutMs = defaultOverallTimeoutMs;

    std::mutex streamLock;
    juce::WebInputStream* activeStream = nullptr;   // guarded by streamLock

    JUCE_DECLARE_NON_COPYABLE (UpdateCheckThread)
};
