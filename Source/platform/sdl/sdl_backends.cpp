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
