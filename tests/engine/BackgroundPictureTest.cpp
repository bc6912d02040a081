// Poster frames and snapshots read their picture on a thread of their own:
// the picture arrives on the message thread, a newer read replaces an older
// one, and ending a read early never calls it back.
#include "engine/BackgroundPicture.h"
#include "support/SamePixels.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    // Records what one callback received. The callback captures this object's address, so each
    // Delivery must outlive every reader that was started with its receiver.
    struct Delivery
    {
        // Counted rather than flagged so the tests can tell exactly one delivery from none or from
        // a repeat.
        int calls = 0;
        bool onMessageThread = false;
        juce::Image picture;
        juce::String errorText;

        // Each call to receiver hands out a new callback bound to the same Delivery. The last test
        // reuses one Delivery for twenty readers, so there calls sums over all of them.
        BackgroundPicture::Done receiver()
        {
            return [this] (const juce::Image& p, const juce::String& why)
            {
                ++calls;
                // existsAndIsCurrentThread is true only when a message manager exists and the
                // calling thread is its thread, which is what this test checks.
                onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                picture = p;
                errorText = why;
            };
        }
    };
}

TEST (BackgroundPicture, handsThePictureAtATimeToTheMessageThread)
{
    const SinglePictureDecoder::Source source { mediaFile ("frame_index.mov"), 0.5 };
    juce::Image expected;
    // Decodes the same frame synchronously to get the reference picture. The ASSERT stops the test
    // if the frame cannot be read at all, which keeps the pixel comparison meaningful.
    ASSERT_TRUE (SinglePictureDecoder::pictureAt (source.clip, source.decoderSeconds, expected).hasPicture);

    BackgroundPicture reader;
    Delivery delivery;
    reader.start (source, delivery.receiver());
    // Reading is already under way right after start returns, before any message has been
    // dispatched.
    EXPECT_TRUE (reader.isReading());
    // The answer is posted to the message thread, so the loop must be dispatched before it can
    // arrive.
    ASSERT_TRUE (dispatchUntil ([&] { return delivery.calls > 0; }));

    EXPECT_EQ (delivery.calls, 1);
    EXPECT_TRUE (delivery.onMessageThread);
    EXPECT_TRUE (samePixels (delivery.picture, expected));
    EXPECT_EQ (delivery.errorText, "");
    // Once the answer has been delivered, the reader no longer counts as reading.
    EXPECT_FALSE (reader.isReading());
}

TEST (BackgroundPicture, aFileWithoutAPictureGivesTheDecodersReason)
{
    TempFolder temp;
    const auto letter = temp.child ("letter.mov");
    // A text file under a film's extension, so the decoder finds no picture in it.
    ASSERT_TRUE (letter.replaceWithText ("this is a letter, not a film"));
    juce::Image unused;
    const auto expected = SinglePictureDecoder::pictureAt (letter, 0.0, unused);

    BackgroundPicture reader;
    Delivery delivery;
    reader.start ({ letter, 0.0 }, delivery.receiver());
    ASSERT_TRUE (dispatchUntil ([&] { return delivery.calls > 0; }));
    EXPECT_TRUE (delivery.picture.isNull());
    // The decoder reports its reason as a std::string, converted here from UTF-8 to compare it
    // with the juce::String the callback received.
    EXPECT_EQ (delivery.errorText, juce::String::fromUTF8 (expected.errorText.c_str()));
    // Guards against both sides being empty, which would make the equality above pass without
    // checking anything.
    EXPECT_NE (delivery.errorText, "");
}

TEST (BackgroundPicture, aNewerReadReplacesAnOlderOne)
{
    // Whether the first read has finished by then or not, only the second
    // one's answer arrives, once, with its own picture.
    const SinglePictureDecoder::Source later { mediaFile ("frame_index.mov"), 0.9 };
    juce::Image expected;
    ASSERT_TRUE (SinglePictureDecoder::pictureAt (later.clip, later.decoderSeconds, expected).hasPicture);

    for (int round = 0; round < 20; ++round)
    {
        BackgroundPicture reader;
        Delivery first, second;
        reader.start ({ mediaFile ("frame_index.mov"), 0.2 }, first.receiver());
        // Odd rounds wait 50 ms and even rounds not at all, so both timings of the replacement are
        // exercised.
        juce::Thread::sleep (round % 2 == 1 ? 50 : 0);   // sometimes after the first has finished
        reader.start (later, second.receiver());
        ASSERT_TRUE (dispatchUntil ([&] { return second.calls > 0; }));
        // Dispatches for another 20 ms so that a stray answer to the first read would have time to
        // arrive before it is counted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (first.calls, 0) << round;
        EXPECT_EQ (second.calls, 1) << round;
        EXPECT_TRUE (samePixels (second.picture, expected)) << round;
    }
}

TEST (BackgroundPicture, endingWhileReadingNeverCallsBack)
{
    Delivery delivery;
    for (int round = 0; round < 20; ++round)
    {
        BackgroundPicture reader;
        reader.start ({ mediaFile ("video_bframes.mov"), 1.0 }, delivery.receiver());
        // Every third round waits 30 ms, so some readers are destroyed later in their read than
        // others.
        juce::Thread::sleep (round % 3 == 2 ? 30 : 0);
    }
    // Gives any answer that was queued by a destroyed reader time to be delivered. The count must
    // stay zero across all twenty readers.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (delivery.calls, 0);
}
