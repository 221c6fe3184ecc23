// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "pexa.h"
#include "timer/CMMTimer.h"

#include "MainFrm.h"
#include "app/Comforts.h"
#include "app/BestRunRecorder.h"
#include "app/SummaryPanel.h"
#include "app/Viewer.h"
#include "replay/Session.h"
#include "pexaDoc.h"
#include "pexaView.h"

DECLARE_DYNCREATE(CPexaView)

CPexaApp theApp;

BEGIN_MESSAGE_MAP(CPexaApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, CPexaApp::OnAppAbout)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

CPexaApp::CPexaApp()
    : m_pConfig(nullptr), m_pSession(nullptr), m_pComforts(nullptr), m_pViewer(nullptr), m_pDrawObserver(nullptr),
      m_pBestRuns(nullptr) {}

BOOL CPexaApp::InitInstance() {
    AfxEnableControlContainer();
    Enable3dControlsStatic();
    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPexaDoc),
                                          RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CPexaView)));

    // No file named: a new, empty document, which starts the game.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) return FALSE;

    AfxGetMainWnd()->ShowWindow(SW_SHOW);
    AfxGetMainWnd()->UpdateWindow();
    // The start-up has succeeded: only now are the run's outputs emptied.
    if (m_pSession) m_pSession->Begin();
    return TRUE;
}

void CPexaApp::OnAppAbout() {
    CAboutBox aboutDlg;
    aboutDlg.DoModal();
}

// Ticks past the run's limit are not handled; the window closes instead.
// While paused or in the options menu no tick reaches the game: they are
// dropped, not kept, so going on brings no burst of them.
bool CPexaApp::ShouldDispatch(const plat::Message& msg) {
    if (msg.message != WM_GAME_TICK) return true;
    if (m_pComforts) {
        m_pComforts->OnTick();
        if (m_pComforts->HoldsGame()) {
            if (m_pViewer) m_pViewer->OnHeld();
            return false;
        }
    }
    // A replay watched: paused, at its end, slower or faster.
    if (m_pViewer)
        if (auto* pView = dynamic_cast<CPexaView*>(CWnd::FromHandle(msg.hwnd)); pView && !m_pViewer->OnTick(pView))
            return false;
    if (!m_pSession || !m_pSession->LimitReached()) return true;
    m_pSession->RequestEnd();
    return false;
}

void CPexaApp::OnBeforeDispatch(const plat::Message& msg) {
    if (msg.message != WM_GAME_TICK || !m_pSession) return;
    if (auto* pView = dynamic_cast<CPexaView*>(CWnd::FromHandle(msg.hwnd))) m_pSession->BeforeTick(pView);
}

void CPexaApp::OnAfterDispatch(const plat::Message& msg) {
    if (msg.message != WM_GAME_TICK) return;
    // The tick has run; its view is still there (closing is only posted).
    auto* pView = dynamic_cast<CPexaView*>(CWnd::FromHandle(msg.hwnd));
    if (!pView) return;
    if (m_pSession) m_pSession->AfterTick(pView);
    if (m_pViewer) m_pViewer->AfterTick();
    if (m_pBestRuns && m_pSession) m_pBestRuns->AfterTick(*m_pSession);
    if (m_pComforts) {
        GameScreen screen{pView->m_bTitle != 0, pView->m_bGameOver != 0, pView->m_rules.bRestart != 0, {}};
        if (const GameSummary* game = m_pSession && screen.bGameOver ? m_pSession->LastEndedGame() : nullptr)
            screen.summary = SummaryPanelLines(*game);
        m_pComforts->OnGameScreen(screen);
    }
}

void CPexaApp::OnViewCreated(CView* pView) {
    auto* pGame = dynamic_cast<CPexaView*>(pView);
    if (!pGame) return;
    if (m_pConfig) pGame->SetRunConfig(*m_pConfig);
    if (m_pSession) pGame->m_pSoundObserver = m_pSession->SoundObserver();
    pGame->m_pDrawObserver = m_pDrawObserver;
}

CAboutBox::CAboutBox() : CDialog(CAboutBox::IDD) {}

// The version line's "{version}" becomes the program's own version.
void CAboutBox::DoDataExchange() {
    CDialog::DoDataExchange();
    auto it = AfxGetResources().m_dialogs.find(IDD);
    if (it == AfxGetResources().m_dialogs.end()) return;
    const std::string field = "{version}";
    for (CDialogItem& item : it->second.items)
        for (size_t at; (at = item.text.find(field)) != std::string::npos;)
            item.text.replace(at, field.size(), PEXA_VERSION);
}
