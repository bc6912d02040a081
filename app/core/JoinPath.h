#pragma once

#include <string>
#include <vector>

/** Appends each part to base with one "/" between them; a text that already
    ends in "/" or "\\" gets no further separator, an empty text gets one. A null
    part ends the list. Any thread. */
std::string joinPathParts (std::string base, const std::vector<const char*>& parts);

template <typename... Parts>
std::string joinPath (std::string base, Parts... parts)
{
    return joinPathParts (std::move (base), { static_cast<const char*> (parts)... });
}
