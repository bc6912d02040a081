/*
 * Checks the global command manager: getCommandManager creates it once and keeps returning the
 * same pointer, also held in commandManager, until deleteCommandManager clears it, and the next
 * get builds a fresh, empty one. The file also pins each CommandIDs value, and in a child process
 * it checks that the framework's shutdown pass deletes a manager left alive.
 */
#include "ui/CommandIDs.h"
#include "ui/CommandManager.h"

#include <gtest/gtest.h>

TEST (CommandManager, oneManagerUntilDeleted)
{
    auto* first = getCommandManager();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (getCommandManager(), first);
    EXPECT_EQ (commandManager, first);

    first->registerCommand (juce::ApplicationCommandInfo (CommandIDs::save));
    deleteCommandManager();
    EXPECT_EQ (commandManager, nullptr);
    deleteCommandManager();   // a second delete does nothing

    auto* second = getCommandManager();
    ASSERT_NE (second, nullptr);
    // The save command registered on the first manager is gone, so nothing carries over to the new
    // one.
    EXPECT_EQ (second->getNumCommands(), 0);
    deleteCommandManager();
}

TEST (CommandManager, identifiers)
{
    const std::pair<int, int> ids[] = {
        { CommandIDs::toggleFullscreen, 0x1100 }, { CommandIDs::showAbout, 0x2100 },
        { CommandIDs::showPreferences, 0x2101 }, { CommandIDs::showHelp, 0x2102 },
        { CommandIDs::showProperties, 0x2103 }, { CommandIDs::setPosterFrame, 0x3100 },
        { CommandIDs::rename, 0x3101 }, { CommandIDs::exportSnapshot, 0x3102 }, { CommandIDs::save, 0x4100 } };
    for (const auto& [id, value] : ids)
        EXPECT_EQ (id, value);
}

TEST (CommandManagerDeathTest, leftoverManagerIsDeletedWhenTheFrameworkShutsDown)
{
    // In a child process: the framework's shutdown deletes a manager nobody
    // deleted, while the framework still exists, not in a static destructor.
    EXPECT_EXIT ({
        getCommandManager();
        juce::DeletedAtShutdown::deleteAll();
        std::_Exit (commandManager == nullptr ? 0 : 1);
    }, ::testing::ExitedWithCode (0), "");
}
