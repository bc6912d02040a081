#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The program's one command manager. Message thread only.

    It is created on first use and deleted by deleteCommandManager, which the
    main window's destructor calls; anything still alive when the framework
    shuts down is deleted then, never by a static destructor after it.
*/
extern juce::ApplicationCommandManager* commandManager;

/** The command manager, created first when there is none. */
juce::ApplicationCommandManager* getCommandManager();

/** Deletes the command manager (if any) and sets commandManager to null; the
    next getCommandManager creates a new, empty one. */
void deleteCommandManager();
