/*
 * Keeps a process-wide count of reservations per asset id behind one mutex, so any thread may hand
 * out, add, give back or test ids. nextAssetId draws random ids until one is nonzero and
 * unreserved, then records it with a count of one.
 */
#include "library/AssetIds.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <unordered_map>

namespace
{
    struct IdRegistry
    {
        std::mutex lock;
        juce::Random random { juce::Time::currentTimeMillis() };
        std::unordered_map<int, int> reservations;   // id -> count
    };

    IdRegistry& registry()
    {
        // Leaked on purpose: assets in static objects may release ids after
        // function-local statics are gone.
        static auto* instance = new IdRegistry();
        return *instance;
    }
}

int nextAssetId()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);

    for (;;)
    {
        const int id = r.random.nextInt();

        if (id != 0 && r.reservations.find (id) == r.reservations.end())
        {
            r.reservations.emplace (id, 1);
            return id;
        }
    }
}

void retainAssetId (int id)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    // For an id not yet known, operator[] makes an entry at 0, so the count becomes 1.
    ++r.reservations[id];
}

void releaseAssetId (int id)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);

    auto it = r.reservations.find (id);

    // Releasing an unknown id does nothing; a count reaching zero removes the entry, so the id may
    // be drawn again.
    if (it != r.reservations.end() && --it->second <= 0)
        r.reservations.erase (it);
}

bool isAssetIdInUse (int id)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    return r.reservations.find (id) != r.reservations.end();
}
