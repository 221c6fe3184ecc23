// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The backends of this build, each found by its name in one table: on the
// desktop the SDL one (the default) and the headless one, in the browser
// build the page's (the default) and the headless one. Each backend's folder
// fills the table of the build it is the default of.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace plat {

// What a backend is opened with; each reads its own part.
struct BackendOptions {
    SdlOptions sdl;
};

struct Backend {
    const char* name;
    // Empty (with the reason on stderr) when the backend cannot start here.
    std::optional<Services> (*create)(const BackendOptions& options);
};

// The name of the backend without a window, sound or clock (--headless).
inline constexpr char kHeadlessBackend[] = "headless";

// The default backend first.
std::span<const Backend> Backends();

inline const Backend& DefaultBackend() { return Backends().front(); }

// nullptr for a name this build does not have.
inline const Backend* FindBackend(std::string_view name) {
    for (const Backend& backend : Backends())
        if (name == backend.name) return &backend;
    return nullptr;
}

}  // namespace plat
