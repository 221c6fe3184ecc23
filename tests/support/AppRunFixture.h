// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application's whole run in the test's own process: a fresh headless
// backend (HeadlessFixture) with the test data folder as the working
// directory, and an application whose script runs at every tick.
#pragma once

#include <functional>
#include <memory>

#include "framework/framework.h"
#include "framework/resources.h"
#include "pexa.h"
#include "pexaView.h"
#include "support/HeadlessFixture.h"
#include "support/WorkingDir.h"
#include "timer/CMMTimer.h"

class AppRunFixture : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        m_cwd = std::make_unique<WorkingDir>(PEXA_TEST_DATA_DIR);
    }
    void TearDown() override {
        m_cwd.reset();
        AfxGetResources().Clear();
        HeadlessFixture::TearDown();
    }

    // An application whose script runs before every tick, handled or
    // dropped (while paused or in the menu), given the tick's view; the
    // counts take in the tick the script is given.
    class ScriptedApp : public CPexaApp {
    public:
        std::function<void(CPexaView*, bool dispatched)> script;
        int dispatched = 0;
        int dropped = 0;
        bool ShouldDispatch(const plat::Message& msg) override {
            const bool go = CPexaApp::ShouldDispatch(msg);
            if (msg.message == WM_GAME_TICK) {
                go ? ++dispatched : ++dropped;
                script(dynamic_cast<CPexaView*>(CWnd::FromHandle(msg.hwnd)), go);
            }
            return go;
        }
    };

    // Asks the main window to close, as the window manager does.
    static void CloseMainWindow() {
        plat::Window().PostMessage(AfxGetMainWnd()->GetSafeHwnd(), WM_CLOSE, 0, 0);
    }

    std::unique_ptr<WorkingDir> m_cwd;
};
