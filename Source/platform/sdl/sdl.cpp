// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend's table of services.
#include "platform/sdl/sdl_services.h"
#include "platform/timer_threads.h"

namespace plat {

std::optional<Services> CreateSdlServices(const SdlOptions& options) {
    std::string why;
    if (!sdl_api::Load(&why)) {
        std::fprintf(stderr, "pexa: SDL cannot be loaded: %s\n", why.c_str());
        return std::nullopt;
    }
    // Signals are ours (platform/signals.h): SDL's would only queue a quit
    // that nobody reads while a message box is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto shared = std::make_shared<SdlShared>();
    shared->options = options;
    auto input = std::make_shared<SdlInput>(shared);
    auto window = std::make_shared<SdlWindow>(shared, input, options.fullscreen);
    if (!window->Start()) return std::nullopt;
    Services services;
    services.window = window;
    services.dialogs = window;
    services.video = CreateSdlVideo(shared);
    services.audio = CreateSdlAudio();
    services.input = input;
    services.timer = std::make_shared<EventTimer>(std::make_shared<ThreadPacing>());
    return services;
}

}  // namespace plat
