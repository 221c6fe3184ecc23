// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/CMMTimer.h"

#include <algorithm>

HWND g_hWndView = nullptr;

void TimerProc(UINT /*uID*/, UINT /*uMsg*/, DWORD_PTR /*dwUser*/, DWORD_PTR dw1, DWORD_PTR dw2) {
    plat::Window().PostMessage(g_hWndView, WM_GAME_TICK, static_cast<WPARAM>(dw1),
                            static_cast<LPARAM>(dw2));
}

CMMTimer::CMMTimer(UINT nResolution) : m_nResolution(0), m_nTimerID(0) {
    plat::TimerCaps caps{};
    if (plat::Timer().TimeGetDevCaps(&caps, sizeof caps) != plat::kTimerNoError) return;
    // Clamps the request into the device's range: with limits of 1 and 1000, a request of 0
    // becomes 1. After a failed query the resolution stays 0.
    m_nResolution = std::min(std::max(nResolution, caps.periodMin), caps.periodMax);
    // A resolution of 0 is no period at all; beginning one would leave it
    // unbalanced, as the destructor ends only a non-zero resolution.
    if (m_nResolution != 0) plat::Timer().TimeBeginPeriod(m_nResolution);
}

CMMTimer::~CMMTimer() {
    Stop();
    if (m_nResolution != 0) {
        plat::Timer().TimeEndPeriod(m_nResolution);
        m_nResolution = 0;
    }
}

bool CMMTimer::Start(UINT nDelay, bool bOneShot, LPTIMECALLBACK pCallback) {
    const UINT id = plat::Timer().TimeSetEvent(nDelay, m_nResolution, pCallback,
                                             reinterpret_cast<DWORD_PTR>(this),
                                             bOneShot ? plat::kTimeOneShot : plat::kTimePeriodic);
    if (id == 0) return false;
    m_nTimerID = id;
    return true;
}

bool CMMTimer::Stop() {
    // A failed kill keeps the id.
    if (plat::Timer().TimeKillEvent(m_nTimerID) != plat::kTimerNoError) return false;
    m_nTimerID = 0;
    return true;
}
