#pragma once

#include "support/TestEnvironment.h"
#include "ui/chooser/ChooserWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <deque>
#include <functional>

/*  Answers the windows a flow under test runs modally (a file chooser, a
    question, a message box) from inside their modal loops, as a user would
    one after another: each step waits until its window is the modal one and
    acts on it once it is ready. Should a step never find its window, every
    modal window is ended once the hang guard has passed, so the flow returns
    and the test fails instead of hanging. Message thread.
*/
namespace ui_testing
{
    class ModalDriver final : private juce::Timer
    {
    public:
        /** Acts on the modal window when it is the step's; true once done. */
        using Step = std::function<bool (juce::Component& modal)>;

        ModalDriver()   { startTimer (10); }
        ~ModalDriver() override { stopTimer(); }

        ModalDriver& then (Step step)   { steps.push_back (std::move (step)); return *this; }

        bool finished() const           { return steps.empty(); }
        bool gaveUp() const             { return hung; }

        /** The question or message box titled so: its text is kept in
            *text (when given) and it ends with result. */
        static Step answer (const juce::String& title, int result, juce::String* text = nullptr)
        {
            return [=] (juce::Component& modal)
            {
                auto* box = dynamic_cast<juce::AlertWindow*> (&modal);
                if (box == nullptr || box->getName() != title)
                    return false;
                if (text != nullptr)
                    *text = box->getDescription();
                box->exitModalState (result);
                return true;
            };
        }

        /** The file chooser: shows folder, then does what act does once its
            entries are read (pick entries and choose, or cancel). */
        static Step inChooser (const juce::File& folder, std::function<void (ChooserWindow&)> act)
        {
            return [=] (juce::Component& modal)
            {
                auto* window = dynamic_cast<ChooserWindow*> (&modal);
                if (window == nullptr || window->getBrowser().isReading())
                    return false;
                if (window->getBrowser().getFolder() != folder)
                {
                    window->getBrowser().setFolder (folder);
                    return false;
                }
                act (*window);
                return true;
            };
        }

    private:
        void timerCallback() override
        {
            auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);

            if (steps.empty() || modal == nullptr)
            {
                if (! steps.empty() && std::chrono::steady_clock::now() > deadline)
                    hung = true;
                return;
            }

            if (std::chrono::steady_clock::now() > deadline)
            {
                hung = true;
                steps.clear();
                while (auto* stuck = juce::ModalComponentManager::getInstance()->getModalComponent (0))
                    stuck->exitModalState (0);
                return;
            }

            // Taken out while it runs: a step that opens a window of its own
            // (a choice that asks before replacing a file) waits in that
            // window's loop, where the next step answers it.
            auto step = std::move (steps.front());
            steps.pop_front();
            if (! step (*modal))
                steps.push_front (std::move (step));
        }

        std::deque<Step> steps;
        bool hung = false;
        const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + testing_support::hangGuard;
    };
}
