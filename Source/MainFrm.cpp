// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainFrm.h"

#include <cstdio>

#include "app/Comforts.h"
#include "app/Screenshot.h"
#include "app/Viewer.h"
#include "config/RunConfig.h"
#include "input/KeyBindings.h"
#include "input/KeyTable.h"
#include "pexa.h"

IMPLEMENT_DYNCREATE(CMainFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_MESSAGE(WM_CREATE, CMainFrame::OnCreate)
END_MESSAGE_MAP()

LRESULT CMainFrame::OnCreate(WPARAM wParam, LPARAM lParam) {
    if (CFrameWnd::OnCreate(wParam, lParam) == -1) return -1;
    return 0;
}

BOOL CMainFrame::PreCreateWindow() {
    if (!CFrameWnd::PreCreateWindow()) return FALSE;
    return TRUE;
}

// TRUE means the message was used up here. The order of the tests decides who gets it first, and
// what nobody takes goes on to the base class at the end.
BOOL CMainFrame::PreTranslateMessage(const plat::Message& msg) {
    CComforts* pComforts = theApp.m_pComforts;
    if (msg.message == WM_ACTIVATE && pComforts) {
        pComforts->OnFocus(msg.wParam != 0);
        return TRUE;
    }
    if (msg.message == WM_PADBUTTONDOWN) {
        if (pComforts && pComforts->OnPadButton(static_cast<int>(msg.wParam))) return TRUE;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
        msg.message == WM_MOUSEWHEEL) {
        // Only the free pointer is heard of: the options menu's, else the
        // viewer's timeline.
        CReplayViewer* pViewer = theApp.m_pViewer;
        // The viewer comes before the comforts, except while the options menu is open over the
        // replay.
        if (pViewer && !(pComforts && pComforts->MenuOpen()) &&
            pViewer->OnPointer(msg.message, PointerX(msg.lParam), PointerY(msg.lParam), msg.wParam))
            return TRUE;
        // The cast through intptr_t reads wParam as signed, so a negative wheel count stays
        // negative.
        if (pComforts)
            pComforts->OnPointer(msg.message, PointerX(msg.lParam), PointerY(msg.lParam),
                                 static_cast<int>(static_cast<intptr_t>(msg.wParam)));
        // Mouse messages stop here even if neither of the two wanted them.
        return TRUE;
    }
    if (msg.message == WM_KEYDOWN) {
        // Other bits of lParam are masked out, so the tests below can compare for exactly Alt or
        // for no modifier at all.
        const LPARAM mods = msg.lParam & (plat::kModShift | plat::kModCtrl | plat::kModAlt);
        // A replay watched: its keys are the viewer's (the menu's while it is open).
        if (theApp.m_pViewer && !(pComforts && pComforts->MenuOpen()) &&
            theApp.m_pViewer->OnKeyDown(static_cast<uint8_t>(msg.wParam), mods))
            return TRUE;
        // CComforts refuses a key with any modifier, so Alt+Enter gets past this line even while
        // the menu is open.
        if (pComforts && pComforts->OnKeyDown(static_cast<uint8_t>(msg.wParam), mods != 0)) return TRUE;
        if (msg.wParam == DIK_RETURN && mods == plat::kModAlt) {
            plat::Window().SetFullscreen(!plat::Window().IsFullscreen());
            return TRUE;
        }
        // An open menu hands this key back as not taken, unless it is waiting for a key to bind,
        // so screenshots work there too.
        if (ProgramKeyOf(static_cast<uint8_t>(msg.wParam)) == ProgramKey::kScreenshot && mods == 0) {
            std::string path, error;
            const std::string dir = theApp.m_pConfig ? theApp.m_pConfig->strScreenshotDir : ".";
            if (SaveScreenshot(dir, &path, &error))
                std::fprintf(stderr, "pexa: saved %s\n", path.c_str());
            else
                std::fprintf(stderr, "pexa: no screenshot: %s\n", error.c_str());
            // Shown after the save, so that the notice is not in the picture it tells of; a failed
            // save is told the same way.
            if (pComforts) pComforts->ShowNotice(ScreenshotNotice(path, error), CComforts::kScreenshotNoticeTime);
            return TRUE;
        }
    }
    return CFrameWnd::PreTranslateMessage(msg);
}

void CMainFrame::AssertValid() const { CFrameWnd::AssertValid(); }
void CMainFrame::Dump() const { CFrameWnd::Dump(); }
