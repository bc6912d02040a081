#pragma once

/** The diagnostic log: takes printf-style diagnostics and writes nothing. */
inline void debugLog (const char* /*format*/, ...) {}
