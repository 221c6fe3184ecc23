// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard: one 256-byte snapshot of key states by key code, read once
// per tick from an exclusive, foreground device.
#pragma once

#include <memory>

#include "input/KeyTable.h"
#include "platform/platform.h"


constexpr uint32_t DIRECTINPUT_VERSION = 0x0700;

// Bound on the re-acquire loop of CKeyboard::Read.
constexpr int kAcquireRetryLimit = 4;

class CKeyboard {
public:
    explicit CKeyboard(HWND hWnd);
    ~CKeyboard();
    CKeyboard(const CKeyboard&) = delete;
    CKeyboard& operator=(const CKeyboard&) = delete;

    HRESULT Create();
    HRESULT Read();
    int IsKeyDown(int nKey) const;
    void Release();

    std::unique_ptr<plat::InputSystem> m_pDI;
    std::unique_ptr<plat::InputDevice> m_pDevice;
    HWND m_hWnd;
    BYTE m_abKeys[256];
};
