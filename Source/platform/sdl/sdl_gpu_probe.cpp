// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a GPU stands behind SDL's display, judged without setting up GL:
// creating a GL context on a machine without GPU drivers loads Mesa's
// software rasteriser, whose worker threads and mapped libraries then stay
// for the life of the process. (Own file: Xlib's macros stay out of the
// rest of the backend.)
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/sdl/sdl_context.h"

namespace plat {

namespace {

bool EnvIs(const char* name, std::initializer_list<const char*> values) {
    const char* v = std::getenv(name);
    if (v == nullptr) return false;
    for (const char* want : values) {
        if (std::strcmp(v, want) == 0) return true;
    }
    return false;
}

// An X server extension, asked through the Xlib that SDL has loaded
// (nothing is loaded for it). Empty when Xlib cannot be reached.
std::optional<bool> XServerHas(::Display* display, const char* extension) {
    using QueryExtension = int (*)(::Display*, const char*, int*, int*, int*);
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    auto* query = reinterpret_cast<QueryExtension>(dlsym(lib != nullptr ? lib : RTLD_DEFAULT, "XQueryExtension"));
    std::optional<bool> has;
    if (query != nullptr) {
        int opcode = 0;
        int event = 0;
        int error = 0;
        has = query(display, extension, &opcode, &event, &error) != 0;
    }
    if (lib != nullptr) dlclose(lib);
    return has;
}

GpuProbe ProbeX11(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return {true, "X11 window without its display connection: trusting SDL's renderer"};
    }
    // Direct rendering on a GPU goes through DRI3 or DRI2 (Mesa's drivers)
    // or NVIDIA's own GLX; a server with none of them (Xvfb, Xvnc, a server
    // without GPU drivers) gets software GL at best.
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        const std::optional<bool> has = XServerHas(info.info.x11.display, extension);
        if (!has) return {true, "Xlib not reachable: trusting SDL's renderer"};
        if (*has) return {true, std::string("the X server offers ") + extension};
    }
    return {false, "the X server offers no direct rendering (no DRI3, DRI2 or NV-GLX): GL would be software"};
}

bool HasGpuDevice() {
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

}  // namespace

GpuProbe ProbeGpu(SDL_Window* window) {
    if (const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE"); v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0) {
        return {false, "LIBGL_ALWAYS_SOFTWARE is set"};
    }
    if (EnvIs("GALLIUM_DRIVER", {"llvmpipe", "softpipe", "swr"})) return {false, "GALLIUM_DRIVER asks for software GL"};
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    if (name == "x11") return ProbeX11(window);
    if (name == "wayland" || name == "kmsdrm") {
        if (HasGpuDevice()) return {true, "a GPU device in /dev"};
        return {false, "no GPU device (/dev/dri/renderD*, /dev/nvidiactl): GL would be software"};
    }
    if (name == "offscreen" || name == "dummy" || name == "evdev") {
        return {false, "the " + name + " video driver has no GPU behind it"};
    }
    return {true, "the " + name + " video driver"};
}

bool RendererIsSoftware(SDL_Renderer* renderer, std::string* why) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        *why = "SDL's software renderer";
        return true;
    }
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    // SDL calls Mesa's software rasteriser accelerated too; GL itself knows.
    // The renderer's context is the current one.
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* gl = getString != nullptr ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (gl == nullptr) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (std::strstr(gl, soft) != nullptr) {
            *why = std::string("GL_RENDERER is ") + gl;
            return true;
        }
    }
    return false;
}

}  // namespace plat
