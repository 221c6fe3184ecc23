// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop build's backends: a window through SDL, or none.
#include "platform/backends.h"
#include "platform/headless/headless.h"

namespace plat {

namespace {

const Backend kBackends[] = {
    {"sdl", [](const BackendOptions& options) { return CreateSdlServices(options.sdl); }},
    {kHeadlessBackend,
     [](const BackendOptions&) -> std::optional<Services> { return CreateHeadlessBackend().services; }},
};

}  // namespace

std::span<const Backend> Backends() { return kBackends; }

}  // namespace plat
