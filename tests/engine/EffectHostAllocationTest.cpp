// Counts heap allocations on this thread while the prepared chain processes
// blocks. The counter replaces malloc and friends for the whole test program,
// forwarding to the C library's own; sanitizer builds keep their allocator.
#include "EffectHostTestSupport.h"

#include <gtest/gtest.h>

#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
 #define CORVELA_COUNTS_ALLOCATIONS 1
#endif

#if CORVELA_COUNTS_ALLOCATIONS
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
    using MallocFunction = void* (*) (size_t);
    using CallocFunction = void* (*) (size_t, size_t);
    using ReallocFunction = void* (*) (void*, size_t);
    using FreeFunction = void (*) (void*);

    MallocFunction realMalloc = nullptr;
    CallocFunction realCalloc = nullptr;
    ReallocFunction realRealloc = nullptr;
    FreeFunction realFree = nullptr;

    thread_local bool countingOnThisThread = false;
    std::atomic<long> counted { 0 };

    // dlsym may allocate while the real functions are being looked up.
    alignas (16) char bootstrap[16384];
    size_t bootstrapUsed = 0;
    bool resolving = false;

    void* bootstrapAllocate (size_t size)
    {
        size = (size + 15) & ~size_t (15);
        if (bootstrapUsed + size > sizeof (bootstrap))
            std::abort();
        void* p = bootstrap + bootstrapUsed;
        bootstrapUsed += size;
        return p;
    }

    bool isBootstrap (const void* p)
    {
        return p >= static_cast<const void*> (bootstrap) && p < static_cast<const void*> (bootstrap + sizeof (bootstrap));
    }

    void resolve()
    {
        resolving = true;
        realMalloc = reinterpret_cast<MallocFunction> (::dlsym (RTLD_NEXT, "malloc"));
        realCalloc = reinterpret_cast<CallocFunction> (::dlsym (RTLD_NEXT, "calloc"));
        realRealloc = reinterpret_cast<ReallocFunction> (::dlsym (RTLD_NEXT, "realloc"));
        realFree = reinterpret_cast<FreeFunction> (::dlsym (RTLD_NEXT, "free"));
        resolving = false;
    }

    void count()
    {
        if (countingOnThisThread)
            counted.fetch_add (1, std::memory_order_relaxed);
    }

    struct CountAllocations
    {
        CountAllocations()    { counted = 0; countingOnThisThread = true; }
        ~CountAllocations()   { countingOnThisThread = false; }
        long get() const      { return counted.load(); }
    };
}

extern "C" void* malloc (size_t size)
{
    if (realMalloc == nullptr)
    {
        if (resolving)
            return bootstrapAllocate (size);
        resolve();
    }
    count();
    return realMalloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    if (realCalloc == nullptr)
    {
        if (resolving)
            return bootstrapAllocate (count * size);   // static memory starts zeroed
        resolve();
    }
    ::count();
    return realCalloc (count, size);
}

extern "C" void* realloc (void* pointer, size_t size)
{
    if (isBootstrap (pointer))
    {
        void* moved = malloc (size);
        std::memcpy (moved, pointer, std::min (size, sizeof (bootstrap) - (size_t) (static_cast<char*> (pointer) - bootstrap)));
        return moved;
    }
    if (realRealloc == nullptr)
        resolve();
    count();
    return realRealloc (pointer, size);
}

extern "C" void free (void* pointer)
{
    if (pointer == nullptr || isBootstrap (pointer))
        return;
    if (realFree == nullptr)
        resolve();
    realFree (pointer);
}
#endif

using namespace effect_host_testing;

#if CORVELA_COUNTS_ALLOCATIONS
namespace
{
    /** Every stage on, one block to settle, then the allocations of full,
        shorter and empty blocks, as a device and a render's last block give them. */
    long allocationsPerBlocks (EffectHost& host)
    {
        host.selectPreset (EffectPresetId::stadium);
        host.selectPreset (EffectPresetId::clearAndPower);
        host.selectPreset (EffectPresetId::wide);
        EffectHostInspector::setParameter (host, EffectHostInspector::room, 0, 1.0f);

        juce::AudioBuffer<float> full (2, 512);
        juce::MidiBuffer midi;
        fillTestBlock (full, 0, 48000.0);
        host.processBlock (full, midi);

        // Shorter blocks refer to the front of the full one, as a render's last block does.
        juce::AudioBuffer<float> shorter (full.getArrayOfWritePointers(), 2, 300);
        juce::AudioBuffer<float> single (full.getArrayOfWritePointers(), 2, 1);
        juce::AudioBuffer<float> empty (full.getArrayOfWritePointers(), 2, 0);

        CountAllocations counter;
        for (auto* block : { &full, &shorter, &empty, &single, &full, &shorter, &full })
        {
            fillTestBlock (*block, 0, 48000.0);
            host.processBlock (*block, midi);
        }
        (void) host.anyActive();
        return counter.get();
    }
}
#endif

TEST (EffectHostAllocationTest, PreparedChainAllocatesNothingPerBlock)
{
   #if ! CORVELA_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer owns the allocator";
   #else
    InstallFolder install;
    install.installAllProbes();
    EffectHost host;
    host.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (host.loaded);
    EXPECT_EQ (allocationsPerBlocks (host), 0);

    // The counter itself works: a buffer of a new size does allocate.
    {
        CountAllocations counter;
        juce::AudioBuffer<double> grown (2, 4096);
        EXPECT_GT (counter.get(), 0);
    }
   #endif
}

TEST (EffectHostAllocationTest, RealPluginsAllocateNothingPerBlock)
{
   #if ! CORVELA_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer owns the allocator";
   #else
    for (int n = 1; n <= 8; ++n)
        if (! juce::File (CORVELA_PLUGIN_DIR).getChildFile ("EFX" + juce::String (n) + ".so").existsAsFile())
            GTEST_SKIP() << "the real plug-ins are not built";

    testing_support::TempFolder folder;
    const auto registry = folder.child ("registry.conf");
    registry.replaceWithText (juce::String ("InstallPath=") + CORVELA_STAGE_DIR + "\n");
    testing_support::ScopedEnvironment useStage ("CORVELA_REGISTRY_FILE", registry.getFullPathName().toStdString());

    EffectHost host;
    host.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (host.loaded);
    EXPECT_EQ (allocationsPerBlocks (host), 0);
   #endif
}
