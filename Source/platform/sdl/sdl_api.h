// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SDL (and Xlib) reached through pointers filled when the SDL backend first
// needs them: the program is not linked against SDL, so that a run without a
// window (headless, a timed demo, --version) does not load SDL's fifty
// shared libraries. Include this instead of <SDL.h>; after it, each SDL call
// of the backend goes through its pointer. A function added to the backend
// goes into the list below (the link fails until it is there).
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef PEXA_HAVE_X11
#include <X11/Xlib.h>
#endif

#include <string>

#define PEXA_SDL_FUNCTIONS(X) \
    X(SDL_getenv) \
    X(SDL_CloseAudioDevice) \
    X(SDL_CreateRenderer) \
    X(SDL_CreateTexture) \
    X(SDL_CreateWindow) \
    X(SDL_Delay) \
    X(SDL_DestroyRenderer) \
    X(SDL_DestroyTexture) \
    X(SDL_DestroyWindow) \
    X(SDL_EventState) \
    X(SDL_GL_GetProcAddress) \
    X(SDL_GameControllerClose) \
    X(SDL_GameControllerGetJoystick) \
    X(SDL_GameControllerOpen) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDesktopDisplayMode) \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetError) \
    X(SDL_GetPixelFormatName) \
    X(SDL_GetRendererInfo) \
    X(SDL_GetRendererOutputSize) \
    X(SDL_GetTicks64) \
    X(SDL_GetWindowDisplayIndex) \
    X(SDL_GetWindowFlags) \
    X(SDL_GetWindowSize) \
    X(SDL_GetWindowSurface) \
    X(SDL_GetWindowWMInfo) \
    X(SDL_HasEvents) \
    X(SDL_InitSubSystem) \
    X(SDL_JoystickInstanceID) \
    X(SDL_LockSurface) \
    X(SDL_LockTexture) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PollEvent) \
    X(SDL_Quit) \
    X(SDL_QuitSubSystem) \
    X(SDL_RenderClear) \
    X(SDL_RenderCopy) \
    X(SDL_RenderFillRects) \
    X(SDL_RenderPresent) \
    X(SDL_RenderSetVSync) \
    X(SDL_RenderTargetSupported) \
    X(SDL_SetHint) \
    X(SDL_SetHintWithPriority) \
    X(SDL_SetRelativeMouseMode) \
    X(SDL_SetRenderDrawColor) \
    X(SDL_SetRenderTarget) \
    X(SDL_SetTextureBlendMode) \
    X(SDL_SetTextureScaleMode) \
    X(SDL_SetWindowFullscreen) \
    X(SDL_SetWindowGrab) \
    X(SDL_SetWindowPosition) \
    X(SDL_SetWindowSize) \
    X(SDL_SetWindowTitle) \
    X(SDL_ShowCursor) \
    X(SDL_ShowSimpleMessageBox) \
    X(SDL_ShowWindow) \
    X(SDL_StopTextInput) \
    X(SDL_UnlockSurface) \
    X(SDL_UnlockTexture) \
    X(SDL_UpdateWindowSurface) \
    X(SDL_UpdateWindowSurfaceRects) \
    X(SDL_WasInit)

// These are looked up in libX11 under a handle of their own, after SDL's names. One missing here
// leaves SDL's pointers unset too, since nothing is assigned until both lists are found.
#define PEXA_X11_FUNCTIONS(X) \
    X(XSetErrorHandler) \
    X(XSetIOErrorHandler) \
    X(XSync)

namespace plat::sdl_api {

// The type comes from the library's own header, so arguments are still checked at compile time:
// SDL_Delay becomes `void (*SDL_Delay)(Uint32)`. decltype does not evaluate its operand, so naming
// ::SDL_Delay here leaves no symbol for the linker to find.
#define PEXA_SDL_POINTER(name) extern decltype(&::name) name;
// Must be expanded before the redirects below are defined; after them each name would already read
// plat::sdl_api::NAME and could not be declared here.
PEXA_SDL_FUNCTIONS(PEXA_SDL_POINTER)
#ifdef PEXA_HAVE_X11
PEXA_X11_FUNCTIONS(PEXA_SDL_POINTER)
#endif
#undef PEXA_SDL_POINTER

// Loads SDL (once; later calls answer the same). False, with the reason,
// when the library or one of its functions is missing. A call through a
// pointer before this loads SDL first, and ends the program when it cannot.
bool Load(std::string* why);

}  // namespace plat::sdl_api

#ifndef PEXA_SDL_API_DEFINITIONS
// The redirects follow the SDL and Xlib includes, whose declarations they would otherwise rewrite.
// A macro is not expanded again inside its own result, so SDL_Delay(5) becomes
// plat::sdl_api::SDL_Delay(5) and stops there. sdl_api.cpp switches them off because it defines
// the pointers under their bare names.
#define SDL_getenv plat::sdl_api::SDL_getenv
// ~SdlSoundDevice calls this before its members are destroyed, so the AudioTarget that the
// callback reads outlives the last callback.
#define SDL_CloseAudioDevice plat::sdl_api::SDL_CloseAudioDevice
#define SDL_CreateRenderer plat::sdl_api::SDL_CreateRenderer
#define SDL_CreateTexture plat::sdl_api::SDL_CreateTexture
#define SDL_CreateWindow plat::sdl_api::SDL_CreateWindow
#define SDL_Delay plat::sdl_api::SDL_Delay
#define SDL_DestroyRenderer plat::sdl_api::SDL_DestroyRenderer
#define SDL_DestroyTexture plat::sdl_api::SDL_DestroyTexture
#define SDL_DestroyWindow plat::sdl_api::SDL_DestroyWindow
#define SDL_EventState plat::sdl_api::SDL_EventState
#define SDL_GL_GetProcAddress plat::sdl_api::SDL_GL_GetProcAddress
#define SDL_GameControllerClose plat::sdl_api::SDL_GameControllerClose
#define SDL_GameControllerGetJoystick plat::sdl_api::SDL_GameControllerGetJoystick
#define SDL_GameControllerOpen plat::sdl_api::SDL_GameControllerOpen
#define SDL_GetCurrentVideoDriver plat::sdl_api::SDL_GetCurrentVideoDriver
#define SDL_GetDesktopDisplayMode plat::sdl_api::SDL_GetDesktopDisplayMode
#define SDL_GetDisplayUsableBounds plat::sdl_api::SDL_GetDisplayUsableBounds
#define SDL_GetError plat::sdl_api::SDL_GetError
#define SDL_GetPixelFormatName plat::sdl_api::SDL_GetPixelFormatName
#define SDL_GetRendererInfo plat::sdl_api::SDL_GetRendererInfo
#define SDL_GetRendererOutputSize plat::sdl_api::SDL_GetRendererOutputSize
#define SDL_GetTicks64 plat::sdl_api::SDL_GetTicks64
#define SDL_GetWindowDisplayIndex plat::sdl_api::SDL_GetWindowDisplayIndex
#define SDL_GetWindowFlags plat::sdl_api::SDL_GetWindowFlags
#define SDL_GetWindowSize plat::sdl_api::SDL_GetWindowSize
#define SDL_GetWindowSurface plat::sdl_api::SDL_GetWindowSurface
#define SDL_GetWindowWMInfo plat::sdl_api::SDL_GetWindowWMInfo
#define SDL_HasEvents plat::sdl_api::SDL_HasEvents
#define SDL_InitSubSystem plat::sdl_api::SDL_InitSubSystem
#define SDL_JoystickInstanceID plat::sdl_api::SDL_JoystickInstanceID
#define SDL_LockSurface plat::sdl_api::SDL_LockSurface
#define SDL_LockTexture plat::sdl_api::SDL_LockTexture
// Answers 0 on failure. The device may come back with another rate or channel count, so buffers
// are sized from what was obtained: 6 channels and 512 frames need 3072 samples.
#define SDL_OpenAudioDevice plat::sdl_api::SDL_OpenAudioDevice
#define SDL_PauseAudioDevice plat::sdl_api::SDL_PauseAudioDevice
#define SDL_PollEvent plat::sdl_api::SDL_PollEvent
// Load never closes the library, so the pointers stay valid after this and a later SdlSubsystem
// can start SDL again.
#define SDL_Quit plat::sdl_api::SDL_Quit
#define SDL_QuitSubSystem plat::sdl_api::SDL_QuitSubSystem
#define SDL_RenderClear plat::sdl_api::SDL_RenderClear
#define SDL_RenderCopy plat::sdl_api::SDL_RenderCopy
#define SDL_RenderFillRects plat::sdl_api::SDL_RenderFillRects
#define SDL_RenderPresent plat::sdl_api::SDL_RenderPresent
#define SDL_RenderSetVSync plat::sdl_api::SDL_RenderSetVSync
#define SDL_RenderTargetSupported plat::sdl_api::SDL_RenderTargetSupported
#define SDL_SetHint plat::sdl_api::SDL_SetHint
#define SDL_SetHintWithPriority plat::sdl_api::SDL_SetHintWithPriority
#define SDL_SetRelativeMouseMode plat::sdl_api::SDL_SetRelativeMouseMode
#define SDL_SetRenderDrawColor plat::sdl_api::SDL_SetRenderDrawColor
#define SDL_SetRenderTarget plat::sdl_api::SDL_SetRenderTarget
#define SDL_SetTextureBlendMode plat::sdl_api::SDL_SetTextureBlendMode
#define SDL_SetTextureScaleMode plat::sdl_api::SDL_SetTextureScaleMode
#define SDL_SetWindowFullscreen plat::sdl_api::SDL_SetWindowFullscreen
#define SDL_SetWindowGrab plat::sdl_api::SDL_SetWindowGrab
#define SDL_SetWindowPosition plat::sdl_api::SDL_SetWindowPosition
#define SDL_SetWindowSize plat::sdl_api::SDL_SetWindowSize
#define SDL_SetWindowTitle plat::sdl_api::SDL_SetWindowTitle
#define SDL_ShowCursor plat::sdl_api::SDL_ShowCursor
#define SDL_ShowSimpleMessageBox plat::sdl_api::SDL_ShowSimpleMessageBox
#define SDL_ShowWindow plat::sdl_api::SDL_ShowWindow
#define SDL_StopTextInput plat::sdl_api::SDL_StopTextInput
#define SDL_UnlockSurface plat::sdl_api::SDL_UnlockSurface
#define SDL_UnlockTexture plat::sdl_api::SDL_UnlockTexture
#define SDL_UpdateWindowSurface plat::sdl_api::SDL_UpdateWindowSurface
#define SDL_UpdateWindowSurfaceRects plat::sdl_api::SDL_UpdateWindowSurfaceRects
// SdlSubsystem asks this after giving up its own reference; only an answer of 0 lets it call
// SDL_Quit.
#define SDL_WasInit plat::sdl_api::SDL_WasInit
#ifdef PEXA_HAVE_X11
// The handler is one per process, so it also receives errors from requests made by SDL's X11
// driver.
#define XSetErrorHandler plat::sdl_api::XSetErrorHandler
#define XSetIOErrorHandler plat::sdl_api::XSetIOErrorHandler
// X errors arrive asynchronously; waiting here for the server brings in those of earlier requests
// while the current handler is still set.
#define XSync plat::sdl_api::XSync
#endif
#endif
