#pragma once

#include <cstring>
#include <initializer_list>

/**
    One stored program of an effect: its normalised parameter values in
    parameter-index order, then its name ("Init" after construction).

    Each effect derives its own record with the defaults of its "Init" program:

        class MixerProgram final : public ProgramRecord<4, 24>
        {
        public:
            MixerProgram() : ProgramRecord ({ 0.5f, 0.5f, 0.5f, 0.5f }) {}
        };
*/
template <int valueCount, int nameSize>
class ProgramRecord
{
public:
    static constexpr int numValues = valueCount;
    static constexpr int nameCapacity = nameSize;

    explicit ProgramRecord (std::initializer_list<float> defaults)
    {
        int i = 0;

        for (auto v : defaults)
            if (i < valueCount)
                values[i++] = v;

        for (; i < valueCount; ++i)
            values[i] = 0.0f;

        std::memset (name, 0, sizeof (name));
        std::strcpy (name, "Init");
    }

    virtual ~ProgramRecord() = default;

    float values[valueCount];
    char name[nameSize];

    static_assert (nameSize > 4, "a program name holds at least \"Init\"");
};
