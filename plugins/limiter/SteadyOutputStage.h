#pragma once

#include "SoftClipTable.h"

#include <algorithm>
#include <cstdint>

#include <immintrin.h>
#include <sys/platform/x86.h>

// The limiter's output stage for a block at rest (fader steadily on, every
// ramp where it stands): out = level * (makeup * clip (x * gain * drive)) per
// channel and frame, with clip the soft-clip table. It runs two, four or
// eight lanes at a time; every lane does the operations, and so gets the
// numbers, of the two-lane form in LimiterProcessor::process(). The wider
// forms use AVX without FMA, so no multiplication and addition fuse into one
// rounding.
namespace SteadyOutputStage
{
enum class Width { twoLanes, fourLanes, eightLanes };

// The widest form that the processor runs and the C library lets be used:
// the library's own view, so GLIBC_TUNABLES that turn AVX2 off take the
// two-lane form (as the golden tests do once), even where AVX-512 stays on.
inline Width widest() noexcept
{
    static const Width width = ! CPU_FEATURE_ACTIVE (AVX2) ? Width::twoLanes
                               : CPU_FEATURE_ACTIVE (AVX512F) && CPU_FEATURE_ACTIVE (AVX512DQ) ? Width::eightLanes
                                                                                                : Width::fourLanes;
    return width;
}

struct Block
{
    const double* inL;
    const double* inR;
    double* outL;
    double* outR;
    const Double2* gains;   // left and right per frame
    double drive, makeup, level;
    const double* table;    // SoftClipTable::entries()
};

// Frames [start, count), two lanes (one frame) at a time.
inline void writeTwoLanes (const Block& b, int start, int count) noexcept
{
    const Double2 drive = Lanes::splat (b.drive), makeup = Lanes::splat (b.makeup), level = Lanes::splat (b.level);
    // Locals, which the output stores cannot alias: the block's own fields
    // would be read again for every frame.
    const double* const inL = b.inL;
    const double* const inR = b.inR;
    double* const outL = b.outL;
    double* const outR = b.outR;
    const Double2* const gains = b.gains;
    const double* const table = b.table;
    for (int k = start; k < count; ++k)
    {
        const Double2 x { inL[k], inR[k] };
        const Double2 out = level * (makeup * SoftClipTable::clip (x * gains[k] * drive, table));
        outL[k] = out[0];
        outR[k] = out[1];
    }
}

// The wide forms take a chunk of frames in two passes: the first computes
// every lane's table position and index, the second reads the table and
// interpolates. In one pass each group of lanes' table reads wait at the end
// of a long chain of arithmetic, and the processor holds too few groups in
// flight to hide it; apart, the second pass's reads are ready to go, and the
// stage takes about a quarter less time.
constexpr int chunkFrames = 64;

// Frames from start on, two at a time in four lanes: left of frames k and
// k + 1, then right. Returns the first frame not written.
__attribute__ ((target ("avx2")))
inline int writeFourLanes (const Block& b, int start, int count) noexcept
{
    const __m256d drive = _mm256_set1_pd (b.drive), makeup = _mm256_set1_pd (b.makeup);
    const __m256d level = _mm256_set1_pd (b.level);
    const __m256d one = _mm256_set1_pd (1.0), minusOne = _mm256_set1_pd (-1.0);
    const __m256d stepsPerUnit = _mm256_set1_pd ((double) SoftClipTable::stepsPerUnit);
    // Locals, which the output stores cannot alias: the block's own fields
    // would be read again for every frame.
    const double* const inL = b.inL;
    const double* const inR = b.inR;
    double* const outL = b.outL;
    double* const outR = b.outR;
    const double* const gains = reinterpret_cast<const double*> (b.gains);
    const double* const table = b.table;

    alignas (32) double positions[2 * chunkFrames];
    alignas (32) int32_t indices[2 * chunkFrames];
    int k = start;
    while (count - k >= 2)
    {
        const int end = k + std::min (chunkFrames, (count - k) & ~1);

        for (int frame = k, lane = 0; frame < end; frame += 2, lane += 4)
        {
            // The gains lie left and right per frame, so they are put in order.
            const __m256d x = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (inL + frame)),
                                                    _mm_loadu_pd (inR + frame), 1);
            const __m256d h = _mm256_permute4x64_pd (_mm256_loadu_pd (gains + 2 * frame), _MM_SHUFFLE (3, 1, 2, 0));
            const __m256d y = _mm256_mul_pd (_mm256_mul_pd (x, h), drive);

            // SoftClipTable::clip: the clamp (NaN to 0) and the position.
            const __m256d limited = _mm256_max_pd (minusOne, _mm256_min_pd (one, y));
            const __m256d clamped = _mm256_and_pd (limited, _mm256_cmp_pd (limited, limited, _CMP_ORD_Q));
            const __m256d u = _mm256_mul_pd (_mm256_add_pd (clamped, one), stepsPerUnit);
            _mm256_store_pd (positions + lane, u);
            _mm_store_si128 (reinterpret_cast<__m128i*> (indices + lane), _mm256_cvttpd_epi32 (u));
        }
        // The indices go to address registers through memory, one load per
        // lane, fewer instructions than extractions; the empty asm keeps the
        // compiler from taking them out of the vectors instead.
        asm ("" : "+m" (positions), "+m" (indices));

        for (int frame = k, lane = 0; frame < end; frame += 2, lane += 4)
        {
            const int32_t* const index = indices + lane;
            // The entry pairs (table[j], table[j + 1]) of lanes 0 and 2 in
            // one register, of lanes 1 and 3 in another: the unpacks then
            // give each lane its own two entries.
            const __m256d pairsEven = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (table + index[0])),
                                                            _mm_loadu_pd (table + index[2]), 1);
            const __m256d pairsOdd = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (table + index[1])),
                                                           _mm_loadu_pd (table + index[3]), 1);
            const __m256d below = _mm256_unpacklo_pd (pairsEven, pairsOdd);
            const __m256d above = _mm256_unpackhi_pd (pairsEven, pairsOdd);
            const __m256d u = _mm256_load_pd (positions + lane);
            const __m128i j = _mm_load_si128 (reinterpret_cast<const __m128i*> (index));
            const __m256d fraction = _mm256_sub_pd (u, _mm256_cvtepi32_pd (j));
            const __m256d clipped = _mm256_add_pd (below, _mm256_mul_pd (_mm256_sub_pd (above, below), fraction));

            const __m256d out = _mm256_mul_pd (level, _mm256_mul_pd (makeup, clipped));
            _mm_storeu_pd (outL + frame, _mm256_castpd256_pd128 (out));
            _mm_storeu_pd (outR + frame, _mm256_extractf128_pd (out, 1));
        }
        k = end;
    }
    return k;
}

// GCC 12's AVX-512 intrinsics start their results from an undefined vector
// that it then reports as maybe used uninitialized, wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The entry pairs (table[j], table[j + 1]) of lanes first, first + 2,
// first + 4 and first + 6, one per 128-bit quarter.
__attribute__ ((target ("avx512f,avx512dq")))
inline __m512d entryPairs (const double* table, const int32_t* index, int first) noexcept
{
    const __m256d low = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (table + index[first])),
                                              _mm_loadu_pd (table + index[first + 2]), 1);
    const __m512d half = _mm512_insertf64x2 (_mm512_castpd256_pd512 (low), _mm_loadu_pd (table + index[first + 4]), 2);
    return _mm512_insertf64x2 (half, _mm_loadu_pd (table + index[first + 6]), 3);
}

// As writeFourLanes, four frames at a time in eight lanes: left of frames k
// to k + 3, then right.
__attribute__ ((target ("avx512f,avx512dq")))
inline int writeEightLanes (const Block& b, int start, int count) noexcept
{
    const __m512d drive = _mm512_set1_pd (b.drive), makeup = _mm512_set1_pd (b.makeup);
    const __m512d level = _mm512_set1_pd (b.level);
    const __m512d one = _mm512_set1_pd (1.0), minusOne = _mm512_set1_pd (-1.0);
    const __m512d stepsPerUnit = _mm512_set1_pd ((double) SoftClipTable::stepsPerUnit);
    const __m512i leftThenRight = _mm512_setr_epi64 (0, 2, 4, 6, 1, 3, 5, 7);
    const double* const inL = b.inL;
    const double* const inR = b.inR;
    double* const outL = b.outL;
    double* const outR = b.outR;
    const double* const gains = reinterpret_cast<const double*> (b.gains);
    const double* const table = b.table;

    alignas (64) double positions[2 * chunkFrames];
    alignas (64) int32_t indices[2 * chunkFrames];
    int k = start;
    while (count - k >= 4)
    {
        const int end = k + std::min (chunkFrames, (count - k) & ~3);

        for (int frame = k, lane = 0; frame < end; frame += 4, lane += 8)
        {
            const __m512d x = _mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_loadu_pd (inL + frame)),
                                                  _mm256_loadu_pd (inR + frame), 1);
            const __m512d h = _mm512_permutexvar_pd (leftThenRight, _mm512_loadu_pd (gains + 2 * frame));
            const __m512d y = _mm512_mul_pd (_mm512_mul_pd (x, h), drive);

            const __m512d limited = _mm512_max_pd (minusOne, _mm512_min_pd (one, y));
            const __m512d clamped = _mm512_maskz_mov_pd (_mm512_cmp_pd_mask (limited, limited, _CMP_ORD_Q), limited);
            const __m512d u = _mm512_mul_pd (_mm512_add_pd (clamped, one), stepsPerUnit);
            _mm512_store_pd (positions + lane, u);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (indices + lane), _mm512_cvttpd_epi32 (u));
        }
        asm ("" : "+m" (positions), "+m" (indices));

        for (int frame = k, lane = 0; frame < end; frame += 4, lane += 8)
        {
            const int32_t* const index = indices + lane;
            const __m512d pairsEven = entryPairs (table, index, 0), pairsOdd = entryPairs (table, index, 1);
            const __m512d below = _mm512_unpacklo_pd (pairsEven, pairsOdd);
            const __m512d above = _mm512_unpackhi_pd (pairsEven, pairsOdd);
            const __m512d u = _mm512_load_pd (positions + lane);
            const __m256i j = _mm256_load_si256 (reinterpret_cast<const __m256i*> (index));
            const __m512d fraction = _mm512_sub_pd (u, _mm512_cvtepi32_pd (j));
            const __m512d clipped = _mm512_add_pd (below, _mm512_mul_pd (_mm512_sub_pd (above, below), fraction));

            const __m512d out = _mm512_mul_pd (level, _mm512_mul_pd (makeup, clipped));
            _mm256_storeu_pd (outL + frame, _mm512_castpd512_pd256 (out));
            _mm256_storeu_pd (outR + frame, _mm512_extractf64x4_pd (out, 1));
        }
        k = end;
    }
    return k;
}
#pragma GCC diagnostic pop

// Frames [0, count), at most width lanes at a time (the caller has checked
// that the processor runs them); the frames left over go narrower.
inline void write (const Block& b, int count, Width width) noexcept
{
    int k = 0;
    if (width == Width::eightLanes)
        k = writeEightLanes (b, k, count);
    if (width != Width::twoLanes)
        k = writeFourLanes (b, k, count);
    writeTwoLanes (b, k, count);
}
} // namespace SteadyOutputStage
