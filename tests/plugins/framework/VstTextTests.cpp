/*
 * Tests VstText's number-to-text helpers and the bounded copy and append functions used for host
 * texts of 8 characters. written prefills a 32-byte buffer with '#' and terminates it at the end,
 * so each result shows what a helper wrote.
 */
#include "vst/VstText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
    template <typename Write>
    std::string written (Write write)
    {
        char text[32];
        std::memset (text, '#', sizeof (text));
        text[31] = 0;
        write (text);
        return text;
    }
}

TEST (VstText, FloatToStringFillsEightCharactersAndTruncates)
{
    // Eight characters are filled and further digits are cut, not rounded; any value of eight or
    // more integer digits becomes "Huge!" or "-Huge!".
    const struct { float value; const char* expected; } cases[] = {
        { 1500.0f, "1500.000" },
        { 0.0f, "0.000000" },
        { 0.5f, "0.500000" },
        { 10.0f, "10.00000" },
        { 0.7f, "0.699999" },         // 0.7f lies just below 0.7; digits are cut, not rounded
        { -1.5f, "-1.50000" },
        { 1234567.0f, "1234567." },
        { 9999999.0f, "9999999." },
        { 12345678.0f, "Huge!" },
        { -12345678.0f, "-Huge!" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (written ([&] (char* t) { VstText::float2string (c.value, t, 8); }), c.expected) << c.value;

    EXPECT_EQ (written ([] (char* t) { VstText::float2string (std::nanf (""), t, 8); }), "NaN");
}

TEST (VstText, IntToStringWritesZeroAndBoundsLargeValues)
{
    // Up to eight digits are written; 100000000 and INT32_MIN become "Huge!" and "-Huge!".
    const struct { VstInt32 value; const char* expected; } cases[] = {
        { 0, "0" },
        { 7, "7" },
        { 50, "50" },
        { 100, "100" },
        { -7, "-7" },
        { 99999999, "99999999" },
        { 100000000, "Huge!" },
        { -2147483647 - 1, "-Huge!" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (written ([&] (char* t) { VstText::int2string (c.value, t, 8); }), c.expected) << c.value;
}

TEST (VstText, DecibelsAndMilliseconds)
{
    // A gain of 0 or below reads "-oo"; a gain of 2.0 gives 20 * log10(2) = 6.0206 dB; 4410
    // samples at 44100 Hz are 100 ms.
    EXPECT_EQ (written ([] (char* t) { VstText::dB2string (0.0f, t, 8); }), "-oo");
    EXPECT_EQ (written ([] (char* t) { VstText::dB2string (-1.0f, t, 8); }), "-oo");
    EXPECT_EQ (written ([] (char* t) { VstText::dB2string (1.0f, t, 8); }), "0.000000");
    EXPECT_EQ (written ([] (char* t) { VstText::dB2string (2.0f, t, 8); }), "6.020599");
    EXPECT_EQ (written ([] (char* t) { VstText::ms2string (4410.0f, 44100.0f, t, 8); }), "100.0000");
}

TEST (VstText, CopiesAreBoundedAndZeroFilled)
{
    char text[16];
    std::memset (text, '#', sizeof (text));
    // Copies at most 8 characters and zero-fills through index 8, leaving index 9 untouched.
    vst_strncpy (text, "on", 8);
    EXPECT_STREQ (text, "on");

    for (int i = 2; i <= 8; ++i)
        EXPECT_EQ (text[i], 0) << i;

    EXPECT_EQ (text[9], '#');

    std::memset (text, '#', sizeof (text));
    // A long source is cut to 8 characters and its terminator goes at index 8.
    vst_strncpy (text, "a long parameter text", 8);
    EXPECT_STREQ (text, "a long p");
    EXPECT_EQ (text[9], '#');

    std::memset (text, '#', sizeof (text));
    vst_strncpy (text, "L", 8);
    // The append keeps the whole text within 8 characters, so only seven digits follow "L".
    vst_strncat (text, "1234567890", 8);
    EXPECT_STREQ (text, "L1234567");
    EXPECT_EQ (text[9], '#');
}
