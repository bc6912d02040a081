#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*  When a file was made. Linux keeps a birth time only on some file systems
    and reports it through statx; without it the earlier of the last change
    and the last modification is the best estimate (a copy keeps neither).
    Any thread.
*/
namespace FileCreationTime
{
    /** The times that stat calls give, in milliseconds since 1970. */
    struct Stamps
    {
        bool hasBirthTime = false;
        int64_t birthMs = 0;
        int64_t modifiedMs = 0;
        int64_t changedMs = 0;
    };

    /** The creation moment the stamps give. */
    int64_t choose (const Stamps& stamps);

    /** The creation moment of the file in milliseconds since 1970; 0 when
        the file cannot be queried (missing, no access). */
    int64_t ofFileMs (const juce::File& file);

    inline juce::Time ofFile (const juce::File& file)   { return juce::Time (ofFileMs (file)); }
}
