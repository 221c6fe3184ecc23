// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's game controllers: the Gamepad API has no events for buttons
// and axes, so the message loop reads every pad of the standard mapping
// before it hands out the next message (a few milliseconds apart at the
// most often), and the changes go through the shared translator in SDL's
// numbering, to the same controls as the desktop's pads. Pads of other
// mappings are left alone: their buttons could be anything. A pad's press
// while the game is held brings the player back and does nothing else, as a
// key does.
#include <emscripten.h>

#include "platform/web/standard_pad.h"
#include "platform/web/web_context.h"

// Every connected pad of the standard mapping into `out`, 39 numbers each
// (its index; each of its 17 buttons pressed (0 or 1) and its value; its 4
// axes), at most `capacity` pads; their count, or -1 when they were read
// too short a time ago.
EM_JS(int, pexa_web_read_pads, (double* out, int capacity), {
    if (typeof navigator === 'undefined' || !navigator.getGamepads) return 0;
    const now = performance.now();
    if (Module.pexaPadsReadAt !== undefined && now - Module.pexaPadsReadAt < 4) return -1;
    Module.pexaPadsReadAt = now;
    let pads;
    try { pads = navigator.getGamepads(); } catch (e) { return 0; }
    let n = 0;
    let at = out >> 3;
    for (const pad of pads || []) {
        if (!pad || pad.connected === false || pad.mapping !== 'standard') continue;
        if (n === capacity) break;
        HEAPF64[at++] = pad.index;
        for (let i = 0; i < 17; ++i) {
            const b = pad.buttons[i];
            HEAPF64[at++] = b && b.pressed ? 1 : 0;
            HEAPF64[at++] = b ? +b.value || 0 : 0;
        }
        for (let i = 0; i < 4; ++i) HEAPF64[at++] = +pad.axes[i] || 0;
        ++n;
    }
    Module.pexaPadsSeen = n;
    return n;
});

namespace plat::web {

namespace {
constexpr int kMaxPads = 8;
constexpr size_t kNumbersPerPad = 1 + 2 * kStandardButtons + kStandardAxes;
}  // namespace

void WebInput::PollPads() {
    static double numbers[kMaxPads * kNumbersPerPad];
    const int count = pexa_web_read_pads(numbers, kMaxPads);
    if (count < 0) return;
    std::vector<StandardPad> now(static_cast<size_t>(count));
    for (size_t p = 0; p < now.size(); ++p) {
        const double* at = numbers + p * kNumbersPerPad;
        StandardPad& pad = now[p];
        pad.index = int(*at++);
        pad.pressed.resize(kStandardButtons);
        pad.values.resize(kStandardButtons);
        for (size_t b = 0; b < kStandardButtons; ++b) {
            pad.pressed[b] = *at++ != 0;
            pad.values[b] = *at++;
        }
        pad.axes.assign(at, at + kStandardAxes);
    }
    WebShared& shared = *shared_;
    for (const InputEvent& e : pads_.Update(now)) {
        if (shared.held && e.kind == InputEvent::Kind::kPadButton) {
            if (e.down && !shared.hidden) GoOn(false, false);
            continue;
        }
        ToWindow(shared.events.Handle(e));
    }
}

}  // namespace plat::web
