// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main frame window: holds the game view; no tool bar, no status bar and
// no drawn menu, since the game covers the whole window. Besides the
// accelerators it knows two keys: Alt+Enter (full screen or window) and F12
// (a screenshot).
#pragma once

#include "framework/framework.h"

class CMainFrame : public CFrameWnd {
public:
    CMainFrame() = default;
    ~CMainFrame() override = default;

    BOOL PreCreateWindow() override;
    BOOL PreTranslateMessage(const plat::Message& msg) override;
    void AssertValid() const override;
    void Dump() const override;

    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
DECLARE_DYNCREATE(CMainFrame)

