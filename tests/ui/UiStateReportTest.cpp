#include "ui/UiStateReport.h"
#include "MenuWindowFixture.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace ui_testing;

namespace
{
    String reported (const String& items, const String& highlighted)
    {
        return "menu: " + items + "\nhighlighted: " + highlighted + "\n";
    }
}

// What a script driving the menus with keys reads: the open menu's enabled
// items, the greyed one and the separator left out as the keys skip them,
// and the item each key reaches, into the next menu, into a sub-menu (the
// innermost menu is the one the keys move in) and out of the menus.
TEST (UiStateReport, NamesTheOpenMenusItemsAndTheOneTheKeysReach)
{
    MenuWindowFixture fixture;
    EXPECT_EQ (UiStateReport::describe(), reported ({}, {}));

    fixture.bar().showMenu (0);
    ASSERT_NE (Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (UiStateReport::describe(), reported ("One|Three", {}));

    struct Step { int key; const char* items; const char* highlighted; };
    const Step walk[] = {
        { KeyPress::downKey,   "One|Three",      "One" },
        { KeyPress::downKey,   "One|Three",      "Three" },
        { KeyPress::upKey,     "One|Three",      "One" },
        { KeyPress::rightKey,  "Four|Five|More", "" },
        { KeyPress::downKey,   "Four|Five|More", "Four" },
        { KeyPress::upKey,     "Four|Five|More", "More" },
        { KeyPress::rightKey,  "Six",            "Six" },
        { KeyPress::leftKey,   "Four|Five|More", "More" },
        { KeyPress::escapeKey, "",               "" },
    };
    for (const auto& step : walk)
    {
        auto* menu = Component::getCurrentlyModalComponent();
        ASSERT_NE (menu, nullptr) << step.items;
        menu->keyPressed (KeyPress (step.key));
        pumpMessages();
        EXPECT_EQ (UiStateReport::describe(), reported (step.items, step.highlighted)) << step.key;
    }
}

TEST (UiStateReport, KeepsItsFileUpToDateAndTakesItAlongWhenItGoes)
{
    testing_support::TempFolder folder;
    const auto file = folder.get().getChildFile ("ui-state");
    MenuWindowFixture fixture;
    auto report = std::make_unique<UiStateReport> (file);
    EXPECT_EQ (file.loadFileAsString(), reported ({}, {})) << "written from the start";

    fixture.bar().showMenu (0);
    ASSERT_NE (Component::getCurrentlyModalComponent(), nullptr);
    Component::getCurrentlyModalComponent()->keyPressed (KeyPress (KeyPress::downKey));
    EXPECT_TRUE (dispatchUntil ([&] { return file.loadFileAsString() == reported ("One|Three", "One"); }))
        << file.loadFileAsString();

    PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (dispatchUntil ([&] { return file.loadFileAsString() == reported ({}, {}); }))
        << file.loadFileAsString();

    // The program quits with a menu open (Exit in the File menu).
    fixture.bar().showMenu (0);
    ASSERT_TRUE (dispatchUntil ([&] { return file.loadFileAsString() == reported ("One|Three", {}); }));
    report.reset();
    EXPECT_FALSE (file.exists());
}

// Return on an item ends the menu's modal state at once, but the menu stays
// on the screen until the choice has been carried out: a script that clicked
// meanwhile would meet it, so it is reported open until it has gone.
TEST (UiStateReport, AMenuWhoseItemWasChosenCountsAsOpenUntilItHasGone)
{
    MenuWindowFixture fixture;
    fixture.bar().showMenu (0);
    auto* menu = Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (KeyPress (KeyPress::downKey));
    menu->keyPressed (KeyPress (KeyPress::returnKey));
    ASSERT_EQ (Component::getCurrentlyModalComponent(), nullptr) << "the menu is still modal";

    EXPECT_EQ (UiStateReport::describe(), reported ("One|Three", "One"));
    EXPECT_TRUE (dispatchUntil ([] { return UiStateReport::describe() == reported ({}, {}); }))
        << UiStateReport::describe();
}
