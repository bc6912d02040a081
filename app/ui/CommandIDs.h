#pragma once

/*  The program's command identifiers. The high nibble groups them: 0x1 window,
    0x2 information and dialogs, 0x3 editing of items, 0x4 saving.
*/
namespace CommandIDs
{
    enum : int
    {
        toggleFullscreen = 0x1100,
        showAbout        = 0x2100,
        showPreferences  = 0x2101,
        showHelp         = 0x2102,
        showProperties   = 0x2103,
        setPosterFrame   = 0x3100,
        rename           = 0x3101,
        exportSnapshot   = 0x3102,
        save             = 0x4100
    };
}
