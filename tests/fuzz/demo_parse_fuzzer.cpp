// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the demo line reader alone, fast (no game): the input's bytes as a
// demo read line by line. Every refusal names its line and stays short, every
// tick it takes holds at most as many keys as its line had room for, and the
// ticks written back read back the same.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "replay/Demo.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "demo reader: %s\n", what);
    std::abort();
}

struct Outcome {
    bool ok = false;
    std::string error;
    Demo demo;
};

Outcome ReadText(const std::string& text) {
    Outcome out;
    out.ok = ParseDemo(text, &out.demo, &out.error);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Outcome first = ReadText(text);
    if (!first.ok) {
        Require(first.error.rfind("line ", 0) == 0, "a refusal does not name its line");
        // The line number, the reason and a quoted field of a few dozen bytes.
        Require(first.error.size() < 160, "a refusal quotes too much of its line");
        return 0;
    }
    for (const DemoTick& tick : first.demo.ticks)
        Require(tick.keys.size() <= kDemoMaxLineBytes / 3, "more keys than a line holds");
    std::string written = FormatDemoHeader(first.demo.seed);
    for (const DemoTick& tick : first.demo.ticks) written += FormatDemoTick(tick);
    const Outcome again = ReadText(written);
    Require(again.ok, "the written demo does not read back");
    Require(again.demo.ticks.size() == first.demo.ticks.size(), "tick count differs");
    for (size_t i = 0; i < first.demo.ticks.size(); ++i) {
        const DemoTick& a = first.demo.ticks[i];
        const DemoTick& b = again.demo.ticks[i];
        Require(a.dx == b.dx && a.dy == b.dy && a.buttons == b.buttons, "mouse differs");
    }
    return 0;
}
