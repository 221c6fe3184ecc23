// What one run of the program does around the game: the seed of the random
// generator, the demo that feeds the input, the trace and the recording
// written after each tick, the tick limit and the timing of --timedemo.
#pragma once

#include <cstdint>
#include <optional>

// The seed for the game's random generator at start-up: the seed set for
// this run (a demo's), else the clock's seconds. The value handed out is
// remembered for the recording.
uint32_t PexaStartSeed();
void SetPexaStartSeed(std::optional<uint32_t> seed);
// The seed PexaStartSeed handed out last (none before the start-up).
std::optional<uint32_t> PexaUsedSeed();
