// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's table of services.
#include <cstdio>

#include "platform/web/web_backend.h"
#include "platform/timer_events.h"
#include "platform/web/web_context.h"

namespace plat {

// Nothing is built when the page has no canvas: the caller gets nullopt after a line on stderr.
std::optional<Services> CreateWebServices(Scaling scale) {
    if (!web::HasCanvas()) {
        std::fprintf(stderr, "pexa: no page with a canvas to draw on\n");
        return std::nullopt;
    }
    // Window, video and input get this one object, and the timer its ticks, so the ticks the
    // window's GetMessage fires are the timer's.
    auto shared = std::make_shared<web::WebShared>();
    Services services;
    services.window = web::CreateWebWindow(shared);
    services.dialogs = web::CreateWebDialogs();
    services.video = web::CreateWebVideo(shared, scale);
    services.audio = web::CreateWebAudio();
    services.input = std::make_shared<web::WebInput>(shared);
    services.timer = std::make_shared<EventTimer>(shared->ticks);
    return services;
}

}  // namespace plat
