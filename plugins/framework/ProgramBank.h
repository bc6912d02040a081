#pragma once

#include "vst/VstInterface.h"
#include "vst/VstText.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>

/**
    The 16 program records of an effect and the naming rules they share.

    Names are bounded both ways: a name from the host is cut to the record's
    field, and a name given to the host fits the 24 bytes hosts provide.
    Threads: the host's message thread only (names); values are written under
    the effect's lock by its setParameter.
*/
template <class Program>
class ProgramBank
{
public:
    static constexpr int size = 16;

    ProgramBank() : records (new Program[size]) {}

    static bool isValidIndex (VstInt32 index) noexcept     { return index >= 0 && index < size; }

    Program& operator[] (VstInt32 index) noexcept
    {
        assert (isValidIndex (index));
        return records[index];
    }

    const Program& operator[] (VstInt32 index) const noexcept
    {
        assert (isValidIndex (index));
        return records[index];
    }

    /** Stores the host's text as the program's name, cut to the field. */
    void setName (VstInt32 index, const char* text) noexcept
    {
        if (! isValidIndex (index) || text == nullptr)
            return;

        vst_strncpy (records[index].name, text, Program::nameCapacity - 1);
    }

    /** The name the host shows for the current program: an untouched "Init"
        is numbered ("Init 1" to "Init 16"), any other name is shown as stored. */
    void writeDisplayName (VstInt32 index, char* text) const noexcept
    {
        if (! isValidIndex (index) || text == nullptr)
            return;

        const char* name = records[index].name;

        if (std::strcmp (name, "Init") == 0)
            std::snprintf (text, VstLimits::programName, "Init %d", (int) index + 1);
        else
            vst_strncpy (text, name, VstLimits::programName - 1);
    }

    /** The stored name of any program (no number); false for an index outside 0..15. */
    bool copyName (VstInt32 index, char* text) const noexcept
    {
        if (! isValidIndex (index) || text == nullptr)
            return false;

        vst_strncpy (text, records[index].name, VstLimits::programName - 1);
        return true;
    }

private:
    std::unique_ptr<Program[]> records;
};
