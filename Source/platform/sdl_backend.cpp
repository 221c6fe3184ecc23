#include "platform/platform.h"

namespace plat {

std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions&) { return nullptr; }

}  // namespace plat
