#pragma once

#include <cstddef>

namespace plugin_test
{
    /**
        Counts the C++ allocations made by this process (plug-ins included: a
        loaded library's operator new resolves to the program's) while one
        counter is alive. Linking this file replaces the global operator new.

            AllocationCounter allocations;
            instance.processDouble (...);
            EXPECT_EQ (allocations.count(), 0u);
    */
    class AllocationCounter
    {
    public:
        AllocationCounter() noexcept;
        ~AllocationCounter();

        size_t count() const noexcept;

        AllocationCounter (const AllocationCounter&) = delete;
        AllocationCounter& operator= (const AllocationCounter&) = delete;

    private:
        size_t start;
    };
}
