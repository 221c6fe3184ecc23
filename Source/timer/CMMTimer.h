// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The frame timer: raises the timer resolution while it exists and runs one
// periodic (or one-shot) timer event whose callback only posts a message.
#pragma once

#include "platform/platform.h"

// The game's own window message: one tick of the game per message.
constexpr UINT WM_GAME_TICK = WM_USER + 2;

using LPTIMECALLBACK = plat::TimerCallback;

// The view's own window, written once before the timer starts; read only by
// TimerProc.
extern HWND g_hWndView;

void TimerProc(UINT uID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

class CMMTimer {
public:
    explicit CMMTimer(UINT nResolution);
    virtual ~CMMTimer();
    CMMTimer(const CMMTimer&) = delete;
    CMMTimer& operator=(const CMMTimer&) = delete;

    bool Start(UINT nDelay, bool bOneShot, LPTIMECALLBACK pCallback);
    bool Stop();

    UINT m_nResolution;
    UINT m_nTimerID;
};
