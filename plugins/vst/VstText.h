#pragma once

// The VST 2 text conventions: bounded copies and the number formats hosts
// expect in parameter displays. The formats are fixed because stored texts and
// tests compare them character by character.

#include "vst/VstInterface.h"

/** Copies at most maxLen characters, zero-fills the rest of the first maxLen
    bytes and writes a terminator at text[maxLen]: maxLen + 1 bytes in all. */
char* vst_strncpy (char* dst, const char* src, VstInt32 maxLen) noexcept;

/** Appends src while the text stays within maxLen characters, then terminates. */
char* vst_strncat (char* dst, const char* src, VstInt32 maxLen) noexcept;

namespace VstText
{
    /** Eight characters: sign, integer digits, the point, then as many
        fractional digits as fit, truncated rather than rounded
        (1500 -> "1500.000", 0.5 -> "0.500000"). Magnitudes above 9999999 give
        "Huge!" (or "-Huge!"), NaN gives "NaN". */
    void float2string (float value, char* text, VstInt32 maxLen) noexcept;

    /** Decimal without leading zeros; 0 gives "0"; magnitudes of 10^8 and
        more give "Huge!" (or "-Huge!"). */
    void int2string (VstInt32 value, char* text, VstInt32 maxLen) noexcept;

    /** 20 log10(value) through float2string; "-oo" when value is not above 0. */
    void dB2string (float value, char* text, VstInt32 maxLen) noexcept;

    /** A length in samples shown as milliseconds at the given rate. */
    void ms2string (float samples, float sampleRate, char* text, VstInt32 maxLen) noexcept;
}
