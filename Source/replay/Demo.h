// Demo files: the input of a game, tick by tick, with the seed of its random
// generator. Text, LF line ends:
//   pexa-demo 1
//   seed N
//   DX DY BUTTONS [KEY ...]      one line per tick
// DX, DY: the mouse movement that tick's mouse read reports; BUTTONS: 1 left,
// 2 right; KEY: two hex digits per key code held down in that tick's keyboard
// snapshot. Blank lines and lines starting with '#' are not ticks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DemoTick {
    int32_t dx = 0;
    int32_t dy = 0;
    uint8_t buttons = 0;         // bit 0 left, bit 1 right
    std::vector<uint8_t> keys;   // key codes held down
};

struct Demo {
    uint32_t seed = 0;
    std::vector<DemoTick> ticks;
};

constexpr uint8_t kDemoLeftButton = 1;
constexpr uint8_t kDemoRightButton = 2;

// False with "line N: why" for anything that is not a demo.
bool ParseDemo(const std::string& text, Demo* out, std::string* error);
// Reads and parses a file; false with "FILE: why".
bool LoadDemo(const std::string& path, Demo* out, std::string* error);

// The two header lines, each ending in LF.
std::string FormatDemoHeader(uint32_t seed);
// One tick line ending in LF; keys in ascending order, without repeats.
std::string FormatDemoTick(const DemoTick& tick);
