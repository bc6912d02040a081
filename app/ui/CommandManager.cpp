#include "ui/CommandManager.h"

using namespace juce;

ApplicationCommandManager* commandManager = nullptr;

namespace
{
    // Deletes a command manager still alive when the framework shuts down,
    // while its message manager and desktop still exist.
    struct CommandManagerReaper final : private DeletedAtShutdown
    {
        ~CommandManagerReaper() override
        {
            instance = nullptr;
            deleteCommandManager();
        }

        static CommandManagerReaper* instance;
    };

    CommandManagerReaper* CommandManagerReaper::instance = nullptr;
}

ApplicationCommandManager* getCommandManager()
{
    if (commandManager == nullptr)
    {
        commandManager = new ApplicationCommandManager();
        if (CommandManagerReaper::instance == nullptr)
            CommandManagerReaper::instance = new CommandManagerReaper();
    }
    return commandManager;
}

void deleteCommandManager()
{
    delete std::exchange (commandManager, nullptr);
}
