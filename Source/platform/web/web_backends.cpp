// The browser build's backends: the page's canvas, or (under node) none.
#include "platform/backends.h"
#include "platform/headless/headless.h"
#include "platform/web/web_backend.h"

namespace plat {

namespace {

const Backend kBackends[] = {
    {"web", [](const BackendOptions&) { return CreateWebServices(); }},
    {kHeadlessBackend,
     [](const BackendOptions&) -> std::optional<Services> { return CreateHeadlessBackend().services; }},
};

}  // namespace

std::span<const Backend> Backends() { return kBackends; }

}  // namespace plat
