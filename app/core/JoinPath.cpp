/*
 * Joins path parts with single separators. The loop stops at the first null part, so any parts
 * after it are dropped.
 */
#include "core/JoinPath.h"

std::string joinPathParts (std::string text, const std::vector<const char*>& parts)
{
    for (const char* part : parts)
    {
        if (part == nullptr)
            break;

        const bool endsInSeparator = ! text.empty() && (text.back() == '/' || text.back() == '\\');
        if (! endsInSeparator)
            text += '/';
        text += part;
    }
    return text;
}
