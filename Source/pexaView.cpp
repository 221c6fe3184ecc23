// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The view's life around the game: construction, the one-time start-up with
// the tables of pictures and sounds, and destruction.
#include "GameRandom.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"
#include "input/CKeyboard.h"
#include "pexaView.h"
#include "sound/CSound.h"
#include "timer/CMMTimer.h"

IMPLEMENT_DYNCREATE(CPexaView)

const CPexaView::Picture CPexaView::kPictures[CPexaView::kPictureCount] = {
    {"back.bmp", &CPexaView::m_imgBack, false, 400, 1681},
    {"open.bmp", &CPexaView::m_imgOpen, false, 640, 480},
    {"leftp.bmp", &CPexaView::m_imgLeftP, false, 48, 480},
    {"rightp.bmp", &CPexaView::m_imgRightP, false, 192, 480},
    {"chara.bmp", &CPexaView::m_imgChara, true, 192, 128},
    {"target.bmp", &CPexaView::m_imgTarget, true, 96, 48},
    {"gun.bmp", &CPexaView::m_imgGun, false, 128, 216},
    {"enemy.bmp", &CPexaView::m_imgEnemy, true, 277, 47},
    {"pokbal_e.bmp", &CPexaView::m_imgPokbalE, true, 128, 64},
    {"pokbal_p.bmp", &CPexaView::m_imgPokbalP, true, 576, 64},
    {"splint.bmp", &CPexaView::m_imgSplint, true, 48, 48},
    {"inmag.bmp", &CPexaView::m_imgInmag, false, 304, 2356},
    {"item.bmp", &CPexaView::m_imgItem, true, 24, 60},
    {"missile.bmp", &CPexaView::m_imgMissile, true, 123, 96},
    {"life.bmp", &CPexaView::m_imgLife, true, 32, 32},
    {"over.bmp", &CPexaView::m_imgOver, true, 512, 64},
    {"number.bmp", &CPexaView::m_imgNumber, false, 200, 40},
    {"fire.bmp", &CPexaView::m_imgFire, true, 400, 1440},
};

namespace {

// The resident sounds; every other sound is loaded by name where it plays.
constexpr const char* kSoundPlayerBomb = "Bomb_p.wav";
constexpr const char* kSoundBgm = "BGM.wav";
// The one-shot sounds, loaded again at every play: read and converted once
// at the start, so that no tick pays for a sound's first load.
constexpr const char* kOneShotSounds[] = {"011.wav", "012.wav", "013.wav", "021.wav", "022.wav", "023.wav",
                                          "031.wav", "032.wav", "033.wav", "041.wav", "Bomb_e.wav"};

RECT MakeRect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

}  // namespace

CPexaView::CPexaView()
    : m_pKeyboard(nullptr),
      m_nFramePeriod(0),
      m_bTitle(0),
      m_bGameOver(0),
      m_pTimer(nullptr),
      m_nFrame(0),
      m_pCDD(nullptr),
      m_sndEnemyBomb{},
      m_sndFire0{},
      m_sndHit0{},
      m_sndReload0{},
      m_sndFire1(nullptr),
      m_sndHit1(nullptr),
      m_sndReload1(nullptr),
      m_sndFire2{},
      m_sndHit2{},
      m_sndReload2{},
      m_sndBomb{},
      m_rcGun{{0, 0, 128, 54}, {0, 55, 128, 108}, {0, 109, 128, 162}, {0, 163, 128, 216}},
      m_enemy{},
      m_enemyBlast{},
      m_playerBlast{},
      m_splinter{},
      m_item{},
      m_shot{},
      m_fire{},
      m_imgOpen(0),
      m_imgBack(0),
      m_imgLeftP(0),
      m_imgRightP(0),
      m_imgChara(0),
      m_imgTarget(0),
      m_imgGun(0),
      m_imgEnemy(0),
      m_imgPokbalE(0),
      m_imgPokbalP(0),
      m_imgSplint(0),
      m_imgInmag(0),
      m_imgItem(0),
      m_imgMissile(0),
      m_imgLife(0),
      m_imgOver(0),
      m_imgNumber(0),
      m_imgFire(0),
      m_nMoveStep(0),
      m_bBlink(0),
      m_nBlinkCount(0),
      m_nBackHeight(0),
      m_rcOpen{},
      m_rcBack{},
      m_rcLeftP{},
      m_rcRightP{},
      m_rcLife{},
      m_rcOver{},
      m_rcNumber{} {
    // The slot tables start empty (above), so that a view destroyed before its
    // start-up frees nothing it does not hold.
}

CPexaView::~CPexaView() {
    // The timer goes first: nothing may post to this window once it is gone.
    delete m_pTimer;
    m_pTimer = nullptr;
    if (g_hWndView == GetSafeHwnd()) g_hWndView = nullptr;
    // Whatever the quit operation did not empty (the window was closed some
    // other way).
    EmptyTables();
    m_sndPlayerBomb.m_pBuffer.reset();
    m_sndBgm.m_pBuffer.reset();
    delete m_pKeyboard;
    m_pKeyboard = nullptr;
    m_pMouse.reset();
    m_pMouseInput.reset();
    delete m_pCDD;
    m_pCDD = nullptr;
    if (m_bStarted) ReleaseSoundDevice();
}

void CPexaView::OnDraw() {
    // Nothing is drawn here: every frame is drawn by the tick.
    if (CDocument* pDoc = GetDocument()) pDoc->AssertValid();
}

BOOL CPexaView::PreCreateWindow() { return CView::PreCreateWindow(); }

void CPexaView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // A second initial update (the New command) would make a second display
    // and a second timer: the start-up runs once.
    if (m_bStarted) return;

    // All devices are bound to the main frame window.
    CWnd* pMain = AfxGetMainWnd();
    // The page gets its turn between the long steps (the music's
    // conversion, the pictures, the warm-up).
    OpenDevices(pMain ? pMain->GetSafeHwnd() : GetSafeHwnd());
    plat::Window().YieldToHost();
    LoadPictures();
    plat::Window().YieldToHost();
    SetStartState();
    for (const char* name : kOneShotSounds) CSound::Warm(name);
    WarmPictures();
    // The title picture shown at once rather than one timer period later,
    // at the first tick (which draws it again over the whole frame): this
    // changes what is on the screen only, not the game.
    Draw(m_imgOpen, 0, 0, m_rcOpen);
    if (m_pCDD) m_pCDD->Flip();
    StartTimer();
    // The random generator: the run's seed (a demo's, else the clock's).
    GameSrand(m_nSeed);
}

void CPexaView::SetRunConfig(const RunConfig& config) {
    m_nSeed = config.nSeed;
    m_rules = config.rules;
    m_bNoSound = config.bNoSound ? TRUE : FALSE;
}

void CPexaView::OpenDevices(HWND hWnd) {
    m_bStarted = TRUE;

    m_pKeyboard = new CKeyboard(hWnd);
    if (m_pKeyboard->Create() < 0) AfxMessageBox("Failed Create Key");

    // The display object; nothing is switched yet.
    m_pCDD = new CDD(hWnd);
    m_pCDD->m_pDrawObserver = m_pDrawObserver;

    CreateMouse(hWnd);

    // The sound device and the two resident sounds; without a device the
    // game is silent (with --nosound none is opened: the sounds load silent).
    m_sndPlayerBomb.m_pObserver = m_pSoundObserver;
    m_sndBgm.m_pObserver = m_pSoundObserver;
    if (!m_bNoSound && CreateSoundDevice(hWnd) != 0) {
        AfxMessageBox("Failed Create Sound");
    } else {
        m_sndPlayerBomb.Load(kSoundPlayerBomb);
        m_sndBgm.Load(kSoundBgm);
    }

    // The display mode, primary surface and back buffer. The game cannot be
    // played without them: after the messages the start-up gives up.
    if (!m_pCDD->Create()) {
        AfxMessageBox("Failed Create CDD");
        AfxThrowUserException();
    }
}

void CPexaView::CreateMouse(HWND hWnd) {
    // Each step with its own check; a step whose object could not be made
    // fails as well.
    m_pMouseInput.reset();
    m_pMouse.reset();
    bool bMouseOk = true;
    HRESULT hr = plat::Input().CreateInputSystem(DIRECTINPUT_VERSION, &m_pMouseInput);
    if (FAILED(hr) || !m_pMouseInput) {
        m_pMouseInput.reset();
        AfxMessageBox("Failed Create Mouse");
        bMouseOk = false;
    }
    hr = m_pMouseInput ? m_pMouseInput->CreateDevice(plat::DeviceKind::Mouse, &m_pMouse) : E_FAIL;
    if (FAILED(hr) || !m_pMouse) {
        m_pMouse.reset();
        AfxMessageBox("Failed Create Mouse");
        bMouseOk = false;
    }
    hr = m_pMouse ? m_pMouse->SetDataFormat() : E_FAIL;
    if (FAILED(hr)) {
        AfxMessageBox("Failed Create Mouse");
        bMouseOk = false;
    }
    hr = m_pMouse ? m_pMouse->SetCooperativeLevel(hWnd) : E_FAIL;
    if (FAILED(hr)) {
        AfxMessageBox("Failed Create Mouse");
        bMouseOk = false;
    }
    // A mouse that could not be set up is not read: its input is dead.
    if (!bMouseOk) m_pMouse.reset();
}

void CPexaView::LoadPictures() {
    // In table order, each under the display's next id; a file that cannot
    // be opened at all throws CFileException out of here, which ends the
    // start-up.
    for (const Picture& row : kPictures) {
        const int nId = m_pCDD->m_nSurfaces;
        const unsigned boxes = AfxMessageBoxesShown();
        if (!LoadPicture(nId, row)) {
            // A picture without a surface: the start-up will fail. Its first
            // box is kept (the picture's own, else this one); every later
            // problem goes to standard error, and one box at the end says
            // how many.
            if (AfxMessageBoxesShown() != boxes) AfxHoldMessageBoxes();
            AfxMessageBox("Failed Create CDD");
            AfxHoldMessageBoxes();
        }
        if (row.keyed) m_pCDD->SetColorKey(nId, 0, 0);
        this->*row.member = nId;
        m_pCDD->m_nSurfaces = nId + 1;
    }

    // Every picture shares back.bmp's colours.
    CBmpImage* pBack = BackImage();
    if (!pBack || !m_pCDD->SetPalette(pBack)) AfxMessageBox("Failed Create Palette");
    // A picture without a surface would be missing from the game: after the
    // messages, the start-up gives up.
    if (m_pCDD->m_nFailedPictures > 0) AfxThrowUserException();
}

void CPexaView::WarmPictures() {
    if (!m_pCDD) return;
    // The bomb flame's frames drawn once into the back buffer, which the
    // title covers whole next: the keyed copy finds what it keeps for each
    // frame now rather than in the tick of the first bomb. Nobody hears of
    // these draws.
    CDrawObserver* pObserver = m_pCDD->m_pDrawObserver;
    m_pCDD->m_pDrawObserver = nullptr;
    for (int nFrame = 0; nFrame < 3; ++nFrame) {
        const RECT rc = MakeRect(0, 480 * nFrame, 400, 480 * nFrame + 480);
        Draw(m_imgFire, 48, 0, rc);
    }
    m_pCDD->m_pDrawObserver = pObserver;
}

BOOL CPexaView::LoadPicture(int nId, const Picture& row) { return m_pCDD->LoadSurface(nId, row.file); }

CBmpImage* CPexaView::BackImage() const {
    if (!m_pCDD || m_imgBack < 0 || m_imgBack >= MAX_SURFACES) return nullptr;
    return m_pCDD->m_pImage[m_imgBack];
}

void CPexaView::SetStartState() {
    m_nFramePeriod = 50;
    // The background is shown from its bottom rows upwards.
    CBmpImage* pBack = BackImage();
    m_nBackHeight = pBack ? pBack->GetHeight() : 0;
    m_rcBack = MakeRect(0, m_nBackHeight - 480, 400, m_nBackHeight);
    m_rcOpen = MakeRect(0, 0, 640, 480);
    m_rcLeftP = MakeRect(0, 0, 48, 480);
    m_rcRightP = MakeRect(0, 0, 192, 480);
    m_rcLife = MakeRect(0, 0, 32, 32);
    m_rcOver = MakeRect(0, 0, 512, kGameOverHeight);

    // Every slot table empty (the three weapon-1 sounds too).
    EmptyTables();

    // The title screen.
    m_nMoveStep = 4;
    m_bBlink = 1;
    m_nBlinkCount = 0;
    m_nFrame = 0;
    m_bTitle = 1;
    m_bGameOver = 0;
}

void CPexaView::StartTimer() {
    // The handle is in place before the first tick can be posted.
    m_pTimer = new CMMTimer(10);
    g_hWndView = GetSafeHwnd();
    m_pTimer->Start(static_cast<UINT>(m_nFramePeriod), false, TimerProc);
}
