#pragma once

// The 27 note values that "SyncPtn" chooses from with BPM sync on, and the rule
// that turns a note value and the host's tempo into a delay length.
namespace SyncPattern
{
constexpr int count = 27;

// Pattern 1 to 27 for a normalised value: the first k with value < k / 27.
int forValue (float value) noexcept;

// The pattern's name as the parameter display shows it ("16", "4.", "4*20").
const char* name (int pattern) noexcept;

// Sixty times the note's length in quarter notes: the delay in seconds at 1 BPM.
double noteFactor (int pattern) noexcept;

// beatSamples / tempo, halved while longer than the line and then doubled
// while shorter than the shortest delay. A tempo that is not a finite number
// above 0, or that gives no finite length, counts as missing: 120 BPM.
double lengthAtTempo (double beatSamples, double tempo, int longest, int shortest) noexcept;
} // namespace SyncPattern
