#pragma once

#include "ui/CVLookAndFeel.h"
#include "ui/WindowEventPump.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace ui_testing
{
    /** Two menus: File with a greyed item and a separator among its items,
        and Edit with a sub-menu. */
    struct TwoMenus final : juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override    { return { "File", "Edit" }; }

        juce::PopupMenu getMenuForIndex (int index, const juce::String&) override
        {
            juce::PopupMenu menu;
            if (index == 0)
            {
                menu.addItem (1, "One");
                menu.addItem (2, "Two", false);
                menu.addSeparator();
                menu.addItem (3, "Three");
            }
            else
            {
                menu.addItem (4, "Four");
                menu.addItem (5, "Five");
                juce::PopupMenu more;
                more.addItem (6, "Six");
                menu.addSubMenu ("More", more);
            }
            return menu;
        }

        void menuItemSelected (int, int) override {}
    };

    /** A window on the display with a native title bar, as the program's
        main window has, the two menus in its menu bar and a combo box. */
    struct MenuWindowFixture
    {
        MenuWindowFixture()
        {
            box.addItemList ({ "One", "Two", "Three" }, 1);
            window.setLookAndFeel (&getProgramLookAndFeel());
            window.setUsingNativeTitleBar (true);
            window.setMenuBar (&model, 24);
            window.setBounds (100, 100, 400, 300);
            addBoxTo (window);
            window.addToDesktop();
            window.setVisible (true);
            waitForTheKeyboardFocus();
        }

        ~MenuWindowFixture()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages();
            window.setMenuBar (nullptr);
            window.setLookAndFeel (nullptr);
        }

        void addBoxTo (juce::DocumentWindow& w)
        {
            box.setBounds (10, 10, 120, 24);
            auto* content = new juce::Component();
            content->addAndMakeVisible (box);
            w.setContentOwned (content, false);
        }

        // The framework closes an open menu as soon as no window of the
        // program has the keyboard focus. The window manager gives it to the
        // new window, on a busy machine a while after the window shows: a
        // menu opened before would close under the test's keys.
        void waitForTheKeyboardFocus()
        {
            const bool focused = dispatchUntil ([this]
            {
                auto* peer = window.getPeer();
                return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess();
            });
            if (! focused)
                ADD_FAILURE() << "the window never got the keyboard focus";
        }

        juce::MenuBarComponent& bar()    { return *dynamic_cast<juce::MenuBarComponent*> (window.getMenuBarComponent()); }

        WindowEventPump pump;   // as the program: window events read by a call of the framework's own are handled
        TwoMenus model;
        juce::ComboBox box;
        juce::DocumentWindow window { "menus", juce::Colours::grey, juce::DocumentWindow::allButtons, false };
    };
}
