/*
 * Lays every section's delay line out in one shared storage vector.
 */
#include "AllPassChain.h"

#include <algorithm>

namespace corvela::reverb
{

void AllPassChain::prepare (const std::vector<int>& lengths)
{
    // Raising to 2 here matches the lengths stored below: lengths {1, 5} give total 7, with
    // sections at offsets 0 and 2.
    size_t total = 0;
    for (int length : lengths)
        total += (size_t) std::max (2, length);

    storage.assign (total, 0.0);
    sections.assign (lengths.size(), Section {});

    double* next = storage.data();
    for (size_t j = 0; j < lengths.size(); ++j)
    {
        // These pointers stay valid until the next prepare reassigns storage.
        sections[j].line = next;
        sections[j].length = std::max (2, lengths[j]);
        sections[j].position = 0;
        next += sections[j].length;
    }
}

void AllPassChain::clear()
{
    std::fill (storage.begin(), storage.end(), 0.0);
}

} // namespace corvela::reverb
