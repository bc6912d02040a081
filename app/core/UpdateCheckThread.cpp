#include "core/UpdateCheckThread.h"
#include "platform/FileNames.h"

#include "platform/MachineRegistry.h"
#include "platform/NetworkLibrary.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

juce::String UpdateCheckThread::buildServerAddress()
{
    // No address is built in: the machine's administrator names the server.
    return FileNames::displayText (readMachineRegistryValue (serverAddressValueName));
}

void UpdateCheckThread::showNoticeBox (const juce::String& title, const juce::String& message)
{
    // Queued rather than opened here: the framework builds the box by waiting
    // for the message thread, which is held while the caller has the
    // message-manager lock, so opening it directly would never return.
    juce::MessageManager::callAsync ([title, message]
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message,
                                                     nullptr, nullptr);
    });
}

UpdateCheckThread::UpdateCheckThread (const juce::String& threadName, juce::String address, UpdateNotifier notifierToUse)
    : juce::Thread (threadName),
      serverAddress (address.trim().trimCharactersAtEnd ("/")),
      notifier (notifierToUse ? std::move (notifierToUse) : UpdateNotifier (&UpdateCheckThread::showNoticeBox))
{
    // The owner builds a check on the message thread, before its thread starts.
    prepareNetworkLibrary();
}

UpdateCheckThread::~UpdateCheckThread()
{
    // Subclasses stop in their own destructors, while their run() still exists.
    jassert (! isThreadRunning());
    stop();
}

void UpdateCheckThread::requestStop()
{
    signalThreadShouldExit();

    const std::lock_guard<std::mutex> lock (streamLock);

    if (activeStream != nullptr)
        activeStream->cancel();
}

void UpdateCheckThread::stop()
{
    requestStop();
    waitForThreadToExit (-1);
}

void UpdateCheckThread::setActiveStream (juce::WebInputStream* stream)
{
    const std::lock_guard<std::mutex> lock (streamLock);
    activeStream = stream;

    // A stop that came before the stream existed found nothing to cancel.
    if (stream != nullptr && threadShouldExit())
        stream->cancel();
}

std::optional<juce::String> UpdateCheckThread::fetch (const juce::String& path)
{
    if (serverAddress.isEmpty() || threadShouldExit())
        return std::nullopt;

    const auto startTime = juce::Time::getMillisecondCounter();

    // The stream URL::createInputStream would make, made here so that it can
    // be cancelled while it connects: otherwise a stop waits out the time-out.
    juce::WebInputStream stream (juce::URL (serverAddress + path), false);
    stream.withConnectionTimeout (connectionTimeoutMs);

    setActiveStream (&stream);
    const bool connected = stream.connect (nullptr) && stream.getStatusCode() == 200;
    auto body = connected ? readBody (stream, startTime) : std::nullopt;
    setActiveStream (nullptr);

    if (threadShouldExit() || stream.isError())
        return std::nullopt;   // cut off: a partial version must not count

    return body;
}

std::optional<juce::String> UpdateCheckThread::readBody (juce::InputStream& stream, juce::uint32 startTime)
{
    juce::MemoryOutputStream body;

    // A web stream's read waits until it has every byte asked for, so one byte
    // at a time is what lets the deadline cut off a server that trickles its
    // answer. A server that sends nothing at all is dropped by the download's
    // own low-speed limit, and a stop cancels the download.
    while (! threadShouldExit())
    {
        if (juce::Time::getMillisecondCounter() - startTime > (juce::uint32) overallTimeoutMs)
            return std::nullopt;

        char byte = 0;

        if (stream.read (&byte, 1) != 1)
            return body.toUTF8();

        body.writeByte (byte);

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
