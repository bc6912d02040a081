/*
 * Test doubles and input helpers for the editor tests. FakePlayer stands in for an IMediaPlayer:
 * it keeps its transport and trims in public fields that a test sets and reads directly, and it
 * appends the name of each transport or trim call to a log, so a test can check both the resulting
 * state and the order of calls. pumpMessages runs the JUCE message loop so that posted clicks and
 * notifications are delivered. drag sends a component a press, two drag events and a release
 * directly, without going through the desktop.
 */
#pragma once

#include "engine/IMediaPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace editor_testing
{
    /** A player that keeps its transport in plain fields and records the
        calls made on it. Its trims behave like the real players': a start
        after the end and an end before the start are ignored. */
    class FakePlayer final : public IMediaPlayer
    {
    public:
        int type = MediaType::video;
        /* trimEnd starts equal to length, so a new player's trim covers the whole 10 s clip. */
        double length = 10.0, position = 0.0, trimStart = 0.0, trimEnd = 10.0;
        float gain = 1.0f;
        bool playing = false;
        int framesPerStep = 1;
        /* Each play, stop, step, trim and position call appends its name here in call order, even
           when setTrimStart or setTrimEnd then ignores the value; setGain, open, close and the
           getters add nothing. */
        std::vector<std::string> calls;

        void prepareToPlay (int, double) override {}
        void releaseResources() override {}
        void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override {}
        bool open (const juce::File&, std::string*) override   { return true; }
        void close() override                                  {}
        bool canPlay (const juce::File&) override              { return true; }
        MediaInfo getInfo() override
        {
            MediaInfo info;
            info.type = type;
            info.length = length;
            return info;
        }
        int getMediaType() override                            { return type; }

        void play() override                    { playing = true; calls.push_back ("play"); }
        void stop() override                    { playing = false; calls.push_back ("stop"); }
        bool isPlaying() override               { return playing; }
        void playWithStep (int n) override      { framesPerStep = n; calls.push_back ("playWithStep " + std::to_string (n)); }

        /* The check uses the end as it stands before the call: with trimEnd at 4, setTrimStart(6)
           is logged but leaves trimStart unchanged, while a start equal to the end is accepted. */
        void setTrimStart (double s) override   { calls.push_back ("setTrimStart"); if (s <= trimEnd) trimStart = s; }
        double getTrimStart() override          { return trimStart; }
        void setTrimEnd (double e) override     { calls.push_back ("setTrimEnd"); if (e >= trimStart) trimEnd = e; }
        double getTrimEnd() override            { return trimEnd; }

        double getPosition() override           { return position; }
        void setPosition (double s) override    { position = s; calls.push_back ("setPosition"); }
        double getLength() override             { return length; }

        void stepForward() override             { calls.push_back ("stepForward"); }
        void stepBackward() override            { calls.push_back ("stepBackward"); }

        void setGain (float g) override         { gain = g; }
        float getGain() override                { return gain; }

        /* Matches whole entries only, so a playWithStep call must be looked up with its number,
           such as "playWithStep 2". */
        bool called (const std::string& name) const
        {
            for (const auto& c : calls)
                if (c == name)
                    return true;
            return false;
        }
    };

    /** Lets posted messages (asynchronous clicks and notifications) run. */
    inline void pumpMessages (int milliseconds = 20)
    {
        /* Runs the loop for the given time rather than until the queue is empty, so anything
           posted later than that is not delivered. */
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Presses the left button at one point of a component, drags to another
        and lets go, as the mouse would. */
    inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto down = juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier);
        /* Every event carries the same time and gives from as the mouse-down position, as one
           continuous press would. */
        auto event = [&] (juce::Point<float> p, juce::ModifierKeys mods, bool dragged)
        {
            return juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                     now, from, now, 1, dragged);
        };
        c.mouseDown (event (from, down, false));
        /* A midpoint step comes before the final point, so the component sees the movement in two
           steps. */
        c.mouseDrag (event ((from + to) * 0.5f, down, true));
        c.mouseDrag (event (to, down, true));
        /* The release carries no button flags, while the press and both drags carry the left
           button. */
        c.mouseUp (event (to, juce::ModifierKeys(), true));
    }
}
