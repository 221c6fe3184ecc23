#include "support/GameFixture.h"
#include "timer/CMMTimer.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>

#include "GameRandom.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"
#include "input/CKeyboard.h"
#include "sound/CSound.h"

const PictureInfo kGamePictures[18] = {
    {"back.bmp", 400, 1681, false},    {"open.bmp", 640, 480, false},      {"leftp.bmp", 48, 480, false},
    {"rightp.bmp", 192, 480, false},   {"chara.bmp", 192, 128, true},      {"target.bmp", 96, 48, true},
    {"gun.bmp", 128, 216, false},      {"enemy.bmp", 277, 47, true},       {"pokbal_e.bmp", 128, 64, true},
    {"pokbal_p.bmp", 576, 64, true},   {"splint.bmp", 48, 48, true},       {"inmag.bmp", 304, 2356, false},
    {"item.bmp", 24, 60, true},        {"missile.bmp", 123, 96, true},     {"life.bmp", 32, 32, true},
    {"over.bmp", 512, 64, true},       {"number.bmp", 200, 40, false},     {"fire.bmp", 400, 1440, true},
};

namespace {

std::vector<std::string>* g_pSounds = nullptr;

void ObserveSound(const std::string& fileName, BOOL) {
    if (g_pSounds) g_pSounds->push_back(fileName);
}

// A surface of the picture's size filled with one colour index.
std::unique_ptr<plat::Surface> SolidSurface(plat::Display& display, int width, int height, uint8_t color) {
    std::unique_ptr<plat::Surface> surface;
    if (display.CreateSurface(width, height, &surface) != S_OK || !surface) return nullptr;
    plat::LockedRect locked;
    if (surface->Lock(&locked) == S_OK) {
        for (int y = 0; y < locked.height; ++y) std::memset(locked.bits + size_t(y) * locked.pitch, color, locked.width);
        surface->Unlock();
    }
    return surface;
}

}  // namespace

GameHarness::GameHarness(const GameOptions& options) {
    headless = plat::InstallHeadless();

    static std::vector<std::string> sounds;
    sounds.clear();
    g_pSounds = &sounds;
    g_pSoundPlayObserver = &ObserveSound;

    const std::filesystem::path dataDir = PEXA_TEST_DATA_DIR;
    m_bDataFiles = options.dataFiles && std::filesystem::exists(dataDir / "back.bmp");
    if (m_bDataFiles) {
        // The game reads its files by bare names from the working directory.
        m_strOldDir = std::filesystem::current_path().string();
        std::filesystem::current_path(dataDir);
    }

    // The frame window that the quit operation closes, and the view in it.
    frame = new CFrameWnd;
    frame->CreateHandle(nullptr);
    view = new CPexaView;
    view->CreateHandle(frame);
    HWND hWnd = frame->GetSafeHwnd();

    // Keyboard and mouse. Both are acquired here, so that input scripted
    // before the first read counts (the game acquires them on its first
    // reads, which would drop that input).
    view->m_pKeyboard = new CKeyboard(hWnd);
    view->m_pKeyboard->Create();
    if (view->m_pKeyboard->m_pDevice) view->m_pKeyboard->m_pDevice->Acquire();
    plat::Input().CreateInputSystem(DIRECTINPUT_VERSION, &view->m_pMouseInput);
    if (view->m_pMouseInput) view->m_pMouseInput->CreateDevice(plat::DeviceKind::Mouse, &view->m_pMouse);
    if (view->m_pMouse) {
        view->m_pMouse->SetDataFormat();
        view->m_pMouse->SetCooperativeLevel(hWnd);
        view->m_pMouse->Acquire();
    }

    // Sound device and the resident sounds (silent without the data folder,
    // named all the same).
    CreateSoundDevice(hWnd);
    view->m_sndPlayerBomb.Load("Bomb_p.wav");
    view->m_sndBgm.Load("BGM.wav");

    // Display and pictures, ids 0..17 in table order.
    view->m_pCDD = new CDD(hWnd);
    CDD& dd = *view->m_pCDD;
    dd.Create();
    int* members[18] = {&view->m_imgBack,   &view->m_imgOpen,    &view->m_imgLeftP,   &view->m_imgRightP,
                        &view->m_imgChara,  &view->m_imgTarget,  &view->m_imgGun,     &view->m_imgEnemy,
                        &view->m_imgPokbalE, &view->m_imgPokbalP, &view->m_imgSplint, &view->m_imgInmag,
                        &view->m_imgItem,   &view->m_imgMissile, &view->m_imgLife,    &view->m_imgOver,
                        &view->m_imgNumber, &view->m_imgFire};
    for (int i = 0; i < 18; ++i) {
        const PictureInfo& pic = kGamePictures[i];
        const int id = dd.m_nSurfaces;
        if (m_bDataFiles) {
            dd.LoadSurface(id, pic.file);
        } else if (dd.m_pDD) {
            dd.m_pSurface[id] = SolidSurface(*dd.m_pDD, pic.width, pic.height, PictureColor(i));
        }
        if (pic.keyed) dd.SetColorKey(id, 0, 0);
        *members[i] = id;
        dd.m_nSurfaces += 1;
    }
    if (m_bDataFiles) {
        dd.SetPalette(dd.m_pImage[view->m_imgBack]);
    } else if (dd.m_pPrimary) {
        plat::PaletteEntry palette[256];
        for (int i = 0; i < 256; ++i) palette[i] = plat::PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        dd.m_pPrimary->SetPalette(palette);
    }

    // The initial state.
    view->m_nFramePeriod = 50;
    if (m_bDataFiles && dd.m_pImage[0]) {
        view->m_nBackHeight = dd.m_pImage[0]->GetHeight();
    } else {
        view->m_nBackHeight = kGamePictures[0].height;
    }
    view->m_rcBack = RECT{0, view->m_nBackHeight - 480, 400, view->m_nBackHeight};
    view->m_rcOpen = RECT{0, 0, 640, 480};
    view->m_rcLeftP = RECT{0, 0, 48, 480};
    view->m_rcRightP = RECT{0, 0, 192, 480};
    view->m_rcLife = RECT{0, 0, 32, 32};
    view->m_rcOver = RECT{0, 0, 512, 64};
    view->EmptyTables();
    view->m_nMoveStep = 4;
    view->m_bBlink = 1;
    view->m_nBlinkCount = 0;
    view->m_nFrame = 0;
    view->m_bTitle = 1;
    view->m_bGameOver = 0;

    GameSrand(options.seed);
    sounds.clear();
}

GameHarness::~GameHarness() {
    // The view's destructor frees its tables, devices and display; then the
    // sound device and the backend.
    delete view;
    view = nullptr;
    delete frame;
    frame = nullptr;
    g_pSoundPlayObserver = nullptr;
    g_pSounds = nullptr;
    ReleaseSoundDevice();
    plat::Reset();
    if (!m_strOldDir.empty()) std::filesystem::current_path(m_strOldDir);
}

void GameHarness::Tick(const std::vector<int>& keys, int dx, int dy, uint8_t buttons) {
    uint8_t state[256] = {};
    for (int k : keys)
        if (k >= 0 && k < 256) state[k] = 0x80;
    headless->SetKeys(state);
    headless->SetMouse(dx, dy, buttons);
    view->OnGameTick(0, 0);
}

void GameHarness::Tick(std::initializer_list<int> keys, int dx, int dy, uint8_t buttons) {
    Tick(std::vector<int>(keys), dx, dy, buttons);
}

void GameHarness::PostAndDispatchTick() {
    PostMessageA(view->GetSafeHwnd(), WM_GAME_TICK, 0, 0);
    plat::Message msg;
    while (headless->PendingMessages() > 0 && plat::Window().GetMessage(&msg)) {
        if (msg.message != WM_GAME_TICK) {
            m_stash.push_back(msg);  // left for TakeMessages
            continue;
        }
        if (CWnd* pWnd = CWnd::FromHandle(msg.hwnd)) pWnd->WindowProc(msg.message, msg.wParam, msg.lParam);
        break;
    }
}

std::vector<std::string> GameHarness::TakeSounds() {
    std::vector<std::string> out;
    if (g_pSounds) out.swap(*g_pSounds);
    return out;
}

std::vector<plat::Message> GameHarness::TakeMessages() {
    std::vector<plat::Message> out;
    out.swap(m_stash);
    plat::Message msg;
    while (headless->PendingMessages() > 0 && plat::Window().GetMessage(&msg)) out.push_back(msg);
    return out;
}

int GameHarness::Pixel(int x, int y) const {
    std::vector<uint8_t> pixels;
    std::vector<plat::PaletteEntry> palette;
    if (!plat::Video().GetPresentedFrame(&pixels, &palette) || x < 0 || y < 0 || x >= 640 || y >= 480) return -1;
    return pixels[size_t(y) * 640 + size_t(x)];
}

void GameHarness::PaintPicture(int id, uint8_t (*pattern)(int x, int y)) {
    CDD& dd = *view->m_pCDD;
    if (!dd.m_pDD || id < 0 || id >= 18) return;
    const PictureInfo& pic = kGamePictures[id];
    std::unique_ptr<plat::Surface> surface;
    if (dd.m_pDD->CreateSurface(pic.width, pic.height, &surface) != S_OK || !surface) return;
    plat::LockedRect locked;
    if (surface->Lock(&locked) == S_OK) {
        for (int y = 0; y < locked.height; ++y)
            for (int x = 0; x < locked.width; ++x) locked.bits[size_t(y) * locked.pitch + x] = pattern(x, y);
        surface->Unlock();
    }
    if (pic.keyed) surface->SetColorKey(0, 0);
    dd.m_pSurface[id] = std::move(surface);
}

void GameFixture::SetUp() {
    game = std::make_unique<GameHarness>(Options());
    view = game->view;
    headless = game->headless;
}

void GameFixture::TearDown() {
    game.reset();
    view = nullptr;
    headless = nullptr;
}
