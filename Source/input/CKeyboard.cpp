// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/CKeyboard.h"

#include <cstring>

CKeyboard::CKeyboard(HWND hWnd) : m_hWnd(hWnd), m_abKeys{} {}

CKeyboard::~CKeyboard() { Release(); }

HRESULT CKeyboard::Create() {
    HRESULT hr = plat::Input().CreateInputSystem(DIRECTINPUT_VERSION, &m_pDI);
    if (FAILED(hr)) return hr;
    if (!m_pDI) return E_FAIL;
    hr = m_pDI->CreateDevice(plat::DeviceKind::Keyboard, &m_pDevice);
    if (FAILED(hr)) return hr;
    if (!m_pDevice) return E_FAIL;
    hr = m_pDevice->SetDataFormat();
    if (FAILED(hr)) return hr;
    hr = m_pDevice->SetCooperativeLevel(m_hWnd);
    if (FAILED(hr)) return hr;
    return S_OK;
}

HRESULT CKeyboard::Read() {
    if (!m_pDevice) return S_OK;
    // Read into a scratch snapshot so that a failed read keeps the last one.
    BYTE keys[sizeof m_abKeys];
    if (SUCCEEDED(m_pDevice->GetDeviceState(sizeof keys, keys))) {
        std::memcpy(m_abKeys, keys, sizeof m_abKeys);
        return S_OK;
    }
    // Lost or not yet acquired: acquire again, a bounded number of times, so
    // that a read returns at once while another window has the focus. The
    // state is read again on the next tick.
    HRESULT hr = E_FAIL;
    for (int tries = 0; tries < kAcquireRetryLimit; ++tries) {
        hr = m_pDevice->Acquire();
        if (hr != DIERR_INPUTLOST && hr != E_ACCESSDENIED) break;
    }
    return FAILED(hr) ? hr : S_OK;
}

int CKeyboard::IsKeyDown(int nKey) const {
    if (nKey < 0 || nKey >= int(sizeof m_abKeys)) return 0;
    return (m_abKeys[nKey] & 0x80) ? 1 : 0;
}

void CKeyboard::Release() {
    if (m_pDevice) {
        m_pDevice->Unacquire();
        m_pDevice.reset();
    }
    m_pDI.reset();
}
