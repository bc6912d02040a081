/*
 * Provides bounded text copies and the fixed number formats for parameter displays. vst_strncpy
 * and vst_strncat never write past text[maxLen]. float2string builds the integer part backwards in
 * one local buffer and the fraction in another. It copies the first and appends the second, so
 * every step keeps the maxLen bound. int2string, dB2string and ms2string either convert their
 * value and pass it to float2string or build their digits directly.
 */
#include "vst/VstText.h"

#include <cmath>
#include <cstring>

char* vst_strncpy (char* dst, const char* src, VstInt32 maxLen) noexcept
{
    // A null destination or a negative maxLen leaves the destination untouched.
    if (dst == nullptr || maxLen < 0)
        return dst;

    VstInt32 i = 0;

    // A null source gives an all-zero text.
    if (src != nullptr)
        for (; i < maxLen && src[i] != 0; ++i)
            dst[i] = src[i];

    // The loop runs to i <= maxLen, so "ab" with maxLen 4 leaves 'a', 'b', 0, 0, 0.
    for (; i <= maxLen; ++i)
        dst[i] = 0;

    return dst;
}

char* vst_strncat (char* dst, const char* src, VstInt32 maxLen) noexcept
{
    if (dst == nullptr || maxLen < 0)
        return dst;

    VstInt32 length = 0;

    // The scan stops at maxLen, so an unterminated text counts as full and is only terminated.
    while (length < maxLen && dst[length] != 0)
        ++length;

    if (src != nullptr)
        for (; length < maxLen && *src != 0; ++src)
            dst[length++] = *src;

    dst[length] = 0;
    return dst;
}

namespace VstText
{
    void float2string (float value, char* text, VstInt32 maxLen) noexcept
    {
        double v = value;

        // NaN compares false with everything, so without this test it would get past the sign and
        // size tests.
        if (std::isnan (v))
        {
            vst_strncpy (text, "NaN", maxLen);
            return;
        }

        const bool negative = v < 0.0;

        if (negative)
            v = -v;

        // For a positive value, seven integer digits and the point fill the eight-character
        // budget, so a larger magnitude gets a fixed word instead.
        if (v > 9999999.0)
        {
            vst_strncpy (text, negative ? "-Huge!" : "Huge!", maxLen);
            return;
        }

        // Characters are counted against a budget of eight: the sign, the
        // integer digits and the point first, the fraction fills the rest.
        int used = negative ? 1 : 0;
        // Digits are written from the end of the buffer backwards, so they come out most
        // significant first without a reversal.
        char integerPart[32];
        char* s = integerPart + 31;
        *s-- = 0;
        *s-- = '.';
        ++used;

        double integer = std::floor (v);
        *s-- = (char) ('0' + (int) std::fmod (integer, 10.0));
        integer /= 10.0;
        ++used;

        // For 1500 this leaves "1500." with used at 5: the point, then 0, 0, 5 and 1.
        while (integer >= 1.0 && used < 8)
        {
            *s-- = (char) ('0' + (int) std::fmod (integer, 10.0));
            integer /= 10.0;
            ++used;
        }

        if (negative)
            *s-- = '-';

        vst_strncpy (text, s + 1, maxLen);

        // For 1234567 the integer part fills the budget, and "1234567." has no fraction.
        if (used >= 8)
            return;

        char fraction[32];
        s = fraction + 31;
        *s-- = 0;
        // This scales the fraction into the remaining digits: 0.5 after "0." (used 2) gives 0.5 *
        // 10^6 = 500000, written backwards as "500000". The (int) cast truncates rather than
        // rounds.
        double mantissa = std::fmod (v, 1.0) * std::pow (10.0, (double) (8 - used));

        while (used < 8)
        {
            // A zero fraction, as for 1500, pads with '0' to give "1500.000".
            if (mantissa <= 0.0)
            {
                *s-- = '0';
            }
            else
            {
                *s-- = (char) ('0' + (int) std::fmod (mantissa, 10.0));
                mantissa /= 10.0;
            }

            ++used;
        }

        // The fraction is appended under the same maxLen, so a short buffer cuts it first.
        vst_strncat (text, s + 1, maxLen);
    }

    void int2string (VstInt32 value, char* text, VstInt32 maxLen) noexcept
    {
        // The value is widened so that negating the most negative VstInt32 cannot overflow.
        long long magnitude = value;
        const bool negative = magnitude < 0;

        if (negative)
            magnitude = -magnitude;

        // 10^8 would need nine digits, but the divisor below starts at 10^7.
        if (magnitude >= 100000000)
        {
            vst_strncpy (text, negative ? "-Huge!" : "Huge!", maxLen);
            return;
        }

        // A sign, eight digits and the terminator fit in the buffer.
        char digits[16];
        int length = 0;

        if (negative)
            digits[length++] = '-';

        bool started = false;

        // The started flag drops leading zeros, and divisor == 1 keeps a lone "0" for zero; -305
        // gives "-305".
        for (long long divisor = 10000000; divisor >= 1; divisor /= 10)
        {
            const auto digit = (int) (magnitude / divisor);
            magnitude -= digit * divisor;

            if (started || digit > 0 || divisor == 1)
            {
                digits[length++] = (char) ('0' + digit);
                started = true;
            }
        }

        digits[length] = 0;
        vst_strncpy (text, digits, maxLen);
    }

    void dB2string (float value, char* text, VstInt32 maxLen) noexcept
    {
        // log10 has no real value at zero or below; 0.5 gives about -6.02.
        if (value <= 0.0f)
            vst_strncpy (text, "-oo", maxLen);
        else
            float2string ((float) (20.0 * std::log10 ((double) value)), text, maxLen);
    }

    void ms2string (float samples, float sampleRate, char* text, VstInt32 maxLen) noexcept
    {
        // At 44100 Hz, 441 samples is 10 ms, shown as "10.00000".
        float2string ((float) ((double) samples * 1000.0 / (double) sampleRate), text, maxLen);
    }
}
