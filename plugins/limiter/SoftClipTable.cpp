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

double SoftClipTable::clip (double y) noexcept
{
    // Written so that NaN fails every comparison and lands on 0: the index
    // below must stay inside the table whatever reaches it.
    if (y > 1.0)
        y = 1.0;
    else if (! (y >= -1.0))
        y = y < -1.0 ? -1.0 : 0.0;

    const double* table = entries();
    const double u = (y + 1.0) * stepsPerUnit;
    const int j = (int) u;
    return table[j] + (table[j + 1] - table[j]) * (u - j);
}
