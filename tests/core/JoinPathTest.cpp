/*
 * Table test of joinPathParts and the variadic joinPath. One separator is added unless the base
 * already ends in a slash or backslash, an empty base gives a leading slash, and a null part ends
 * the list.
 */
#include "core/JoinPath.h"

#include <gtest/gtest.h>

TEST (JoinPath, separatorsTable)
{
    struct Row { std::string base; std::vector<const char*> parts; std::string expected; };
    const std::vector<Row> rows {
        { "/opt/corvela",  { "Plugins" },                          "/opt/corvela/Plugins" },
        { "/opt/corvela/", { "Plugins" },                          "/opt/corvela/Plugins" },
        { "C:\\corvela\\", { "Plugins" },                          "C:\\corvela\\Plugins" },
        { "/opt",          { "Localize", "strings.trans" },        "/opt/Localize/strings.trans" },
        { "",              { "Plugins" },                          "/Plugins" },
        { "/opt",          { "a", nullptr, "ignored" },            "/opt/a" },
    };

    for (const auto& row : rows)
    {
        auto text = row.base;
        text = joinPathParts (text, row.parts);
        EXPECT_EQ (text, row.expected) << row.base;
    }

    EXPECT_EQ (joinPath (std::string ("/a"), "b", "c"), "/a/b/c");
}
