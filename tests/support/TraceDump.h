// The per-tick trace of a game (JSON Lines, one object per tick) and a small
// demo reader, for comparing the view against recorded traces in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPexaView;

// One trace line for the state after tick `tick`, with the sounds played in it.
std::string TraceLine(const CPexaView& view, int tick, const std::vector<std::string>& sounds);

struct DemoTick {
    int dx = 0;
    int dy = 0;
    int buttons = 0;
    std::vector<int> keys;
};

struct Demo {
    uint32_t seed = 0;
    std::vector<DemoTick> ticks;
};

// Reads a demo file; false (with a reason) when it is malformed.
bool ReadDemo(const std::string& path, Demo* out, std::string* error);

// The lines of a text file, or of a gzip file (read through gzip -dc).
std::vector<std::string> ReadLines(const std::string& path);
