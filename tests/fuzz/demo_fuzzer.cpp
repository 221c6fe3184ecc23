// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the demo reader: ParseDemo on the input's text; every demo it takes
// must be written back by FormatDemoHeader/FormatDemoTick as a text that reads
// back the same; and its first ticks are played through a headless game the
// way a run with --demo plays them (playback keyboard and mouse, the demo's
// seed).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/Demo.h"
#include "replay/DemoInput.h"
#include "input/CKeyboard.h"
#include "support/GameFixture.h"

namespace {

// Ticks played per input: enough for play, weapons, hits and pickups, few
// enough for hundreds of runs a second.
constexpr size_t kMaxTicks = 200;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "demo round trip: %s\n", what);
    std::abort();
}

std::vector<uint8_t> Normalized(std::vector<uint8_t> keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

void CheckRoundTrip(const Demo& demo) {
    std::string text = FormatDemoHeader(demo.seed);
    for (const DemoTick& tick : demo.ticks) text += FormatDemoTick(tick);
    Demo again;
    std::string error;
    Require(ParseDemo(text, &again, &error), "the written demo does not read back");
    Require(again.seed == demo.seed, "seed differs");
    Require(again.ticks.size() == demo.ticks.size(), "tick count differs");
    for (size_t i = 0; i < demo.ticks.size(); ++i) {
        const DemoTick& a = demo.ticks[i];
        const DemoTick& b = again.ticks[i];
        Require(a.dx == b.dx && a.dy == b.dy && a.buttons == b.buttons, "mouse differs");
        Require(Normalized(a.keys) == b.keys, "keys differ");
    }
}

void Play(const Demo& demo) {
    GameOptions options;
    options.seed = demo.seed;
    // The demo's input outlives the view: its devices are released with it.
    CDemoInput input;
    GameHarness game(options);
    CPexaView* view = game.view;
    if (view->m_pKeyboard && view->m_pKeyboard->m_pDevice)
        view->m_pKeyboard->m_pDevice =
            MakePlaybackDevice(plat::DeviceKind::Keyboard, std::move(view->m_pKeyboard->m_pDevice), &input);
    if (view->m_pMouse)
        view->m_pMouse = MakePlaybackDevice(plat::DeviceKind::Mouse, std::move(view->m_pMouse), &input);
    const size_t ticks = std::min(demo.ticks.size(), kMaxTicks);
    for (size_t i = 0; i < ticks; ++i) {
        input.StartTick(&demo.ticks[i]);
        view->OnGameTick(0, 0);
    }
    // The quit operation posts WM_CLOSE; nothing here dispatches it.
    game.TakeMessages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Demo demo;
    std::string error;
    if (!ParseDemo(text, &demo, &error)) {
        Require(!error.empty(), "a refused demo gives no reason");
        return 0;
    }
    CheckRoundTrip(demo);
    Play(demo);
    return 0;
}
