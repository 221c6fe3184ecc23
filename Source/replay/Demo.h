// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Demo files: the input of a game, tick by tick, with the seed of its random
// generator. Text, LF line ends:
//   pexa-demo 1
//   seed N
//   option NAME                  an optional rule that was on (none: the classic game)
//   DX DY BUTTONS [KEY ...]      one line per tick
// DX, DY: the mouse movement that tick's mouse read reports; BUTTONS: 1 left,
// 2 right; KEY: two hex digits per key code held down in that tick's keyboard
// snapshot. Blank lines and lines starting with '#' are not ticks.
//
// A demo is read as a stream, one line at a time, so a run holds one tick of
// it whatever its length. A line is at most kDemoMaxLineBytes long (a tick of
// all 256 keys takes under 800); longer ones are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "GameRules.h"

struct DemoTick {
    int32_t dx = 0;
    int32_t dy = 0;
    uint8_t buttons = 0;         // bit 0 left, bit 1 right
    std::vector<uint8_t> keys;   // key codes held down
};

struct Demo {
    uint32_t seed = 0;
    GameRules rules;
    std::vector<DemoTick> ticks;
};

constexpr uint8_t kDemoLeftButton = 1;
constexpr uint8_t kDemoRightButton = 2;
// The longest line taken, without its LF.
constexpr size_t kDemoMaxLineBytes = 4096;

// Reads a demo line by line from a file or from text in memory. Errors read
// "line N: why" (from a file "FILE: line N: why"); a bad field is quoted by
// its first few dozen bytes at most.
class CDemoReader {
public:
    enum Result { kTick, kEnd, kError };

    CDemoReader();
    ~CDemoReader();
    CDemoReader(const CDemoReader&) = delete;
    CDemoReader& operator=(const CDemoReader&) = delete;

    // Opens a regular file (anything else is refused without waiting on it)
    // and reads the two header lines.
    bool Open(const std::string& path, std::string* error);
    // The same over text that outlives the reader.
    bool OpenText(std::string_view text, std::string* error);

    uint32_t Seed() const { return m_nSeed; }
    // The optional rules its "option" lines turn on.
    const GameRules& Rules() const { return m_rules; }
    // The next tick line into *out; kEnd after the last; kError with *error
    // for a line that is not a tick (the reader stays at its end then).
    Result Next(DemoTick* out, std::string* error);

private:
    enum class Line { kLine, kEnd, kTooLong, kReadError };
    Line ReadLine();
    bool Fill();
    bool ReadHeader(std::string* error);
    bool Fail(const std::string& why, std::string* error);

    int m_fd = -1;
    std::string m_strPrefix;  // "FILE: " for a file
    std::string_view m_text;  // the text, or the buffered part of the file
    size_t m_nPos = 0;
    bool m_bEof = false;
    int m_nReadErrno = 0;
    std::vector<char> m_buffer;
    std::string m_line;
    long m_nLine = 0;
    bool m_bDone = false;
    uint32_t m_nSeed = 0;
    GameRules m_rules;
    bool m_bPending = false;  // m_line holds a tick line read after the options
};

// A whole demo in memory (tests, tools): false with "line N: why".
bool ParseDemo(const std::string& text, Demo* out, std::string* error);
// Reads and parses a whole file; false with "FILE: why".
bool LoadDemo(const std::string& path, Demo* out, std::string* error);

// The header lines, each ending in LF: the two, then an "option" line for
// each rule that is on.
std::string FormatDemoHeader(uint32_t seed, const GameRules& rules = GameRules{});
// One tick line ending in LF; keys in ascending order, without repeats.
std::string FormatDemoTick(const DemoTick& tick);
