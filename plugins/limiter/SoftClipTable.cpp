#include "SoftClipTable.h"

#include <array>
#include <cmath>

namespace
{
using Table = std::array<double, SoftClipTable::entryCount>;

Table makeTable()
{
    Table table {};
    constexpr int centre = SoftClipTable::stepsPerUnit;
    for (int i = 0; i <= SoftClipTable::stepsPerUnit; ++i)
    {
        const double e = std::exp (-(i * 0.00005));
        const double value = (1.0 - e) / (1.0 + e);
        table[(size_t) (centre + i)] = value;
        table[(size_t) (centre - i)] = -value;
    }
    const double e = std::exp (-1.0);
    table[SoftClipTable::entryCount - 1] = (1.0 - e) / (1.0 + e);
    return table;
}
} // namespace

const double* SoftClipTable::entries() noexcept
{
    // A function-local static is initialised exactly once, even when several
    // instances on several threads ask for it first at the same time.
    static const Table table = makeTable();
    return table.data();
}
