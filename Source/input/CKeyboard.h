// The keyboard: one 256-byte snapshot of key states by key code, read once
// per tick from an exclusive, foreground device.
#pragma once

#include <memory>

#include "platform/platform.h"

// Key codes of the key table.
constexpr int DIK_ESCAPE = 0x01;
constexpr int DIK_RETURN = 0x1C;
constexpr int DIK_NUMPAD4 = 0x4B;
constexpr int DIK_NUMPAD1 = 0x4F;
constexpr int DIK_NUMPAD2 = 0x50;
constexpr int DIK_NUMPAD3 = 0x51;
constexpr int DIK_UP = 0xC8;
constexpr int DIK_LEFT = 0xCB;
constexpr int DIK_RIGHT = 0xCD;
constexpr int DIK_DOWN = 0xD0;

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
