/*
 * Optionals keep "no seed" apart from seed 0; setting a start seed also forgets the one handed out
 * before.
 */
#include "Session.h"

#include <ctime>

namespace {
std::optional<uint32_t> g_seed;
std::optional<uint32_t> g_usedSeed;
}  // namespace

uint32_t PexaStartSeed() {
    uint32_t seed = g_seed ? *g_seed : static_cast<uint32_t>(std::time(nullptr));
    g_usedSeed = seed;
    return seed;
}

void SetPexaStartSeed(std::optional<uint32_t> seed) {
    g_seed = seed;
    g_usedSeed.reset();
}

std::optional<uint32_t> PexaUsedSeed() { return g_usedSeed; }
