/*
 * Checks UpdateVersion's three entry points against tables of inputs and expected results.
 * isNewerApplication compares dotted versions one component at a time, and any malformed or
 * out-of-range text yields false. isNewerFirmware compares the camera's four-character code with a
 * dotted remote version as plain decimal numbers. parseDotted accepts only digits separated by
 * single dots, optionally followed by a line break.
 */
#include "core/UpdateVersion.h"

#include <gtest/gtest.h>

TEST (UpdateVersion, ApplicationVersionsCompareComponentByComponent)
{
    // Each row pairs the installed version with the text a server returned, and says whether that
    // text should count as an update.
    struct Row { const char* local; const char* remote; bool newer; };

    // A missing component reads as zero, so "10.0.0.41.0" equals the local version while
    // "10.0.0.41.1" is newer. Leading zeros are allowed, so "10.0.0.0042" reads as 42. Signs,
    // exponents, spaces before words, empty components, oversized components and an unparsable
    // local version all expect false, so a bad reply never announces an update.
    const Row rows[] {
        { "10.0.0.41", "10.0.0.41",       false },
        { "10.0.0.41", "10.0.0.42",       true },
        { "10.0.0.41", "10.0.1.2",        true },
        { "10.0.0.41", "10.0.0.5",        false },   // older by its last component
        { "10.0.0.41", "9.9.9.99",        false },   // older by its first component
        { "10.0.0.41", "11",              true },
        { "10.0.0.41", "10.0.0.41.0",     false },
        { "10.0.0.41", "10.0.0.41.1",     true },
        { "10.0.0.41", "10.0.0.42\r\n",   true },    // a line break does not hide an update
        { "10.0.0.41", " 10.1\n",         true },
        { "10.0.0.41", "-5",              false },
        { "10.0.0.41", "",                false },
        { "10.0.0.41", "<html>404</html>", false },
        { "10.0.0.41", "10..0",           false },
        { "10.0.0.41", "10.0.0.42 beta",  false },
        { "10.0.0.41", "1e9",             false },
        { "10.0.0.41", "99999999999",     false },   // beyond any real component
        { "10.0.0.41", "10.0.0.0042",     true },
        { "not a version", "10.0.0.42",   false },
    };

    // Both line-break characters are escaped in the failure message, so a failing row with a line
    // break still prints on one line.
    for (const auto& row : rows)
        EXPECT_EQ (UpdateVersion::isNewerApplication (row.local, row.remote), row.newer)
            << "local " << row.local << ", remote " << juce::String (row.remote).replace ("\r", "\\r").replace ("\n", "\\n");
}

TEST (UpdateVersion, FirmwareReadsTheCameraVersionAsDecimalDigits)
{
    struct Row { const char* camera; const char* remote; bool newer; };

    // The remote side's digits are joined across its dots: "1.20" gives 120 and "1.05" gives 105,
    // each compared with the camera's 110.
    const Row rows[] {
        { "0110", "1.20",     true },    // 110 < 120
        { "0110", "1.10",     false },
        { "0110", "1.05",     false },
        { "0120", "1.2.1",    true },    // 120 < 121
        { "011A", "12",       true },    // read up to the letter: 11
        { "0110", "1.20\r\n", true },
        { "0110", "",         false },
        { "0110", "v1.20",    false },
        { "0110", "-120",     false },
        { "0110", "1.20.x",   false },
        { "0110", "9999999999", false }, // more digits than the comparison holds
        { "", "1.20",         true },    // no camera digits read as 0
    };

    for (const auto& row : rows)
        EXPECT_EQ (UpdateVersion::isNewerFirmware (row.camera, row.remote), row.newer)
            << "camera " << row.camera << ", remote " << juce::String (row.remote).replace ("\r", "\\r").replace ("\n", "\\n");
}

TEST (UpdateVersion, ParsesOnlyDottedDecimals)
{
    // A trailing "\r\n" after the last component is accepted and does not become part of it.
    EXPECT_EQ (UpdateVersion::parseDotted ("10.0.0.41\r\n"), (std::vector<uint32_t> { 10, 0, 0, 41 }));
    EXPECT_EQ (UpdateVersion::parseDotted ("7"), (std::vector<uint32_t> { 7 }));

    // The rejected inputs cover empty and blank text, a dot with an empty component at either end
    // or between, a plus sign, a comma, trailing letters, and a 12-digit component that exceeds
    // uint32_t (at most 4294967295).
    for (const char* bad : { "", " ", ".", "1.", ".1", "1..2", "+1", "1,2", "1.2a", "123456789012" })
        EXPECT_FALSE (UpdateVersion::parseDotted (bad).has_value()) << bad;
}
