// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#define PEXA_SDL_API_DEFINITIONS
#include "platform/sdl/sdl_api.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat::sdl_api {

namespace {

constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";
constexpr const char* kX11Library = "libX11.so.6";

// Loads the library, or answers why not.
void* Open(const char* library, std::string* why) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        *why = error ? error : library;
    }
    return handle;
}

template <typename Pointer>
bool Find(void* handle, const char* name, Pointer* out, std::string* why) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        *why = std::string(name) + " is missing from the library";
        return false;
    }
    *out = reinterpret_cast<Pointer>(symbol);
    return true;
}

void LoadOrEnd() {
    std::string why;
    if (Load(&why)) return;
    std::fprintf(stderr, "pexa: SDL cannot be loaded: %s\n", why.c_str());
    std::_Exit(1);
}

}  // namespace

// Each pointer starts at a stand-in that loads the library, then calls on.
#define PEXA_SDL_STUB(name)                   \
    decltype(&::name) name = [](auto... args) { \
        LoadOrEnd();                          \
        return name(args...);                 \
    };
PEXA_SDL_FUNCTIONS(PEXA_SDL_STUB)
#ifdef PEXA_HAVE_X11
PEXA_X11_FUNCTIONS(PEXA_SDL_STUB)
#endif
#undef PEXA_SDL_STUB

bool Load(std::string* why) {
    static std::once_flag once;
    static bool loaded = false;
    static std::string failure;
    std::call_once(once, [] {
        void* sdl = Open(kSdlLibrary, &failure);
        if (sdl == nullptr) return;
        // Every pointer is set before any is used, or none is.
        struct Found {
#define PEXA_SDL_FIELD(name) decltype(&::name) name = nullptr;
            PEXA_SDL_FUNCTIONS(PEXA_SDL_FIELD)
#ifdef PEXA_HAVE_X11
            PEXA_X11_FUNCTIONS(PEXA_SDL_FIELD)
#endif
#undef PEXA_SDL_FIELD
        } found;
#define PEXA_SDL_FIND(name) \
    if (!Find(sdl, #name, &found.name, &failure)) return;
        PEXA_SDL_FUNCTIONS(PEXA_SDL_FIND)
#undef PEXA_SDL_FIND
#ifdef PEXA_HAVE_X11
        // SDL's X11 driver loads Xlib itself; the backend's own calls share it.
        void* x11 = Open(kX11Library, &failure);
        if (x11 == nullptr) return;
#define PEXA_X11_FIND(name) \
    if (!Find(x11, #name, &found.name, &failure)) return;
        PEXA_X11_FUNCTIONS(PEXA_X11_FIND)
#undef PEXA_X11_FIND
#endif
#define PEXA_SDL_SET(name) name = found.name;
        PEXA_SDL_FUNCTIONS(PEXA_SDL_SET)
#ifdef PEXA_HAVE_X11
        PEXA_X11_FUNCTIONS(PEXA_SDL_SET)
#endif
#undef PEXA_SDL_SET
        loaded = true;
    });
    if (!loaded && why != nullptr) *why = failure;
    return loaded;
}

}  // namespace plat::sdl_api
