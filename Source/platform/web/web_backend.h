// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend: the canvas of the page, Web Audio, the page's keys,
// mouse (under pointer lock), focus and visibility, and a timer on the
// browser's clock. The message loop blocks in GetMessage by yielding to the
// browser (the program is built with ASYNCIFY), so the framework runs as it
// does on the desktop.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace plat {

// Empty (with the reason on stderr) outside a page with a canvas whose id is
// "canvas" (under node, for instance, where only the headless backend runs).
// `scale`: how the frame fills the page's room for it.
std::optional<Services> CreateWebServices(Scaling scale);

namespace web {

// Tells the page that the program has ended, with its exit status.
void NotifyEnded(int status);

// Tells the page where this run's game is recorded (its Save demo button).
void NotifyRecording(const std::string& path);

}  // namespace web

}  // namespace plat
