#include "UiTestSupport.h"
#include "ui/dialogs/PermanentDeleteQuestion.h"

#include <gtest/gtest.h>

namespace
{
    /** The question in its modal state on the display, with the answer it
        ended with (-1 while it runs). The modal callback comes
        asynchronously, so the answer it writes is shared. */
    struct RunningQuestion
    {
        explicit RunningQuestion (bool several) : window (PermanentDeleteQuestion::create (several))
        {
            window->enterModalState (true, juce::ModalCallbackFunction::create ([a = answer] (int value) { *a = value; }), false);
            ui_testing::pumpMessages (20);
        }
        ~RunningQuestion()
        {
            if (window->isCurrentlyModal())
                window->exitModalState (-2);
            ui_testing::pumpMessages (20);
        }

        /** A key as the window system delivers it: to the focused component
            and up from there, or to the modal window. */
        void press (const juce::KeyPress& key)
        {
            ASSERT_NE (window->getPeer(), nullptr);
            window->getPeer()->handleKeyPress (key);
            ui_testing::pumpMessages (20);
        }

        void click (const juce::String& buttonText)
        {
            for (auto* child : window->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == buttonText)
                    button->triggerClick();
            ui_testing::pumpMessages (20);
        }

        int waitForAnswer()
        {
            for (int i = 0; i < 500 && *answer < 0; ++i)   // a guard against a hang
                ui_testing::pumpMessages (20);
            return *answer;
        }

        std::shared_ptr<int> answer = std::make_shared<int> (-1);
        std::unique_ptr<juce::AlertWindow> window;
    };
}

// Deleted camera files cannot be taken back: only a click on "Yes" deletes.
TEST (PermanentDeleteQuestion, onlyAClickOnYesAnswersYesAndReturnAnswersNothing)
{
    struct Row { const char* what; std::function<void (RunningQuestion&)> act; int answer; };
    const Row rows[] = {
        { "Return",         [] (RunningQuestion& q) { q.press (juce::KeyPress (juce::KeyPress::returnKey)); }, -1 },
        { "Escape",         [] (RunningQuestion& q) { q.press (juce::KeyPress (juce::KeyPress::escapeKey)); }, PermanentDeleteQuestion::no },
        { "a click on No",  [] (RunningQuestion& q) { q.click ("No"); }, PermanentDeleteQuestion::no },
        { "a click on Yes", [] (RunningQuestion& q) { q.click ("Yes"); }, PermanentDeleteQuestion::yes },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        RunningQuestion question (false);
        ASSERT_TRUE (question.window->isCurrentlyModal());
        row.act (question);

        if (row.answer < 0)
        {
            EXPECT_TRUE (question.window->isCurrentlyModal());
            EXPECT_EQ (*question.answer, -1);
        }
        else
        {
            EXPECT_EQ (question.waitForAnswer(), row.answer);
        }
    }
}
