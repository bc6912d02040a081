#include "core/UpdateCheckThread.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

juce::String UpdateCheckThread::buildServerAddress()
{
    return CORVELA_UPDATE_SERVER;
}

void UpdateCheckThread::showNoticeBox (const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message,
                                                 nullptr, nullptr);
}

UpdateCheckThread::UpdateCheckThread (const juce::String& threadName, juce::String address, UpdateNotifier notifierToUse)
    : juce::Thread (threadName),
      serverAddress (address.trim().trimCharactersAtEnd ("/")),
      notifier (notifierToUse ? std::move (notifierToUse) : UpdateNotifier (&UpdateCheckThread::showNoticeBox))
{
}

UpdateCheckThread::~UpdateCheckThread()
{
    // Subclasses stop in their own destructors, while their run() still exists.
    jassert (! isThreadRunning());
    stop();
}

void UpdateCheckThread::stop()
{
    signalThreadShouldExit();
    {
        const std::lock_guard<std::mutex> lock (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }
    waitForThreadToExit (-1);
}

void UpdateCheckThread::setActiveStream (juce::WebInputStream* stream)
{
    const std::lock_guard<std::mutex> lock (streamLock);
    activeStream = stream;

    // A stop that came while the stream was connecting found nothing to cancel.
    if (stream != nullptr && threadShouldExit())
        stream->cancel();
}

std::optional<juce::String> UpdateCheckThread::fetch (const juce::String& path)
{
    if (serverAddress.isEmpty() || threadShouldExit())
        return std::nullopt;

    const auto startTime = juce::Time::getMillisecondCounter();
    int statusCode = 0;
    auto stream = juce::URL (serverAddress + path)
                      .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                              .withConnectionTimeoutMs (connectionTimeoutMs)
                                              .withStatusCode (&statusCode));

    if (stream == nullptr || statusCode != 200)
        return std::nullopt;

    auto* webStream = dynamic_cast<juce::WebInputStream*> (stream.get());
    setActiveStream (webStream);
    auto body = readBody (*stream, startTime);
    setActiveStream (nullptr);

    if (threadShouldExit() || (webStream != nullptr && webStream->isError()))
        return std::nullopt;   // cut off: a partial version must not count

    return body;
}

std::optional<juce::String> UpdateCheckThread::readBody (juce::InputStream& stream, juce::uint32 startTime)
{
    juce::MemoryOutputStream body;
    char chunk[64];

    // Small reads keep each one short, so the deadline and a stop are noticed
    // even while a server trickles its answer.
    while (! threadShouldExit())
    {
        if (juce::Time::getMillisecondCounter() - startTime > (juce::uint32) overallTimeoutMs)
            return std::nullopt;

        const int bytesRead = stream.read (chunk, (int) sizeof (chunk));

        if (bytesRead <= 0)
            return body.toUTF8();

        body.write (chunk, (size_t) bytesRead);

        if (body.getDataSize() > (size_t) maxBodyBytes)
            return std::nullopt;
    }

    return std::nullopt;
}

void UpdateCheckThread::notify (const juce::String& title, const juce::String& message)
{
    if (threadShouldExit())
        return;

    // Passing this thread makes the wait give up as soon as stop() is called,
    // so an owner stopping the check on the message thread cannot deadlock.
    const juce::MessageManagerLock lock (this);

    if (lock.lockWasGained())
        notifier (title, message);
}
