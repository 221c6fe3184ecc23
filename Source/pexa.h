// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application object and the about box.
#pragma once

#include "framework/framework.h"

class CBestRunRecorder;
class CComforts;
class CDrawObserver;
class CReplayViewer;
class CSession;
struct RunConfig;

class CPexaApp : public CWinApp {
public:
    CPexaApp();

    BOOL InitInstance() override;
    bool ShouldDispatch(const plat::Message& msg) override;
    void OnBeforeDispatch(const plat::Message& msg) override;
    void OnAfterDispatch(const plat::Message& msg) override;
    // The game view gets the run's seed, rules and sound, the session's
    // ear for the trace and the marks' eye on its frames.
    void OnViewCreated(CView* pView) override;

    void OnAppAbout();

    // The run's configuration; null for the defaults (the classic rules, seed
    // 0, sound, screenshots into the working directory).
    const RunConfig* m_pConfig;
    // The demo, trace and recording of this run; null for none.
    CSession* m_pSession;
    // Pause, help and volume keys; null for none (headless runs).
    CComforts* m_pComforts;
    // The viewer of a replay watched in a window; null for none.
    CReplayViewer* m_pViewer;
    // The marks over the presented frame, given to the game view; null for
    // none.
    CDrawObserver* m_pDrawObserver;
    // Puts each game of a live run that ends into the best runs; null for
    // none.
    CBestRunRecorder* m_pBestRuns;

    DECLARE_MESSAGE_MAP()
};

extern CPexaApp theApp;

// The about box: dialog 100 (caption, the two text lines, OK).
class CAboutBox : public CDialog {
public:
    enum { IDD = 100 };
    CAboutBox();
    void DoDataExchange() override;
};

// The resource id of the document template, frame menu, accelerators and icon.
constexpr UINT IDR_MAINFRAME = 128;
