// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build's backends: the page's canvas, or (under node) none.
#include "platform/backends.h"
#include "platform/headless/headless.h"
#include "platform/web/web_backend.h"

namespace plat {

namespace {

const Backend kBackends[] = {
    // The display's options are the desktop window's (SdlOptions); the page
    // takes their scale mode.
    {"web", [](const BackendOptions& options) { return CreateWebServices(options.sdl.scale); }},
    {kHeadlessBackend,
     [](const BackendOptions&) -> std::optional<Services> { return CreateHeadlessBackend().services; }},
};

}  // namespace

std::span<const Backend> Backends() { return kBackends; }

}  // namespace plat
