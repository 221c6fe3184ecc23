// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/GameFixture.h"
#include "timer/CMMTimer.h"

#include <filesystem>
#include <memory>

#include "GameRandom.h"
#include "display/BmpWriter.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"
#include "input/CKeyboard.h"
#include "sound/CSound.h"

namespace {

// The BMP file of picture `index` of the view's table as a solid picture:
// the table's size, every pixel PictureColor(index), one made-up palette.
// Made once per process.
const std::vector<uint8_t>& SolidPictureFile(int index) {
    static std::vector<uint8_t> files[CPexaView::kPictureCount];
    std::vector<uint8_t>& file = files[index];
    if (file.empty()) {
        const CPexaView::Picture& row = CPexaView::kPictures[index];
        const std::vector<uint8_t> pixels(size_t(row.width) * size_t(row.height), PictureColor(index));
        BmpColor palette[256];
        for (int i = 0; i < 256; ++i) palette[i] = BmpColor{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
        file = EncodeIndexedBmp(pixels.data(), row.width, row.height, palette);
    }
    return file;
}

// The game view whose pictures are the solid ones, loaded from memory as
// CDD::LoadSurface loads a file; everything else is the view's own start-up.
class SolidPictureView : public CPexaView {
public:
    BOOL LoadPicture(int nId, const Picture& row) override {
        const std::vector<uint8_t>& file = SolidPictureFile(int(&row - kPictures));
        CDD& dd = *m_pCDD;
        delete dd.m_pImage[nId];
        dd.m_pImage[nId] = new CBmpImage(row.file, file.data(), file.size());
        dd.m_pSurface[nId].reset();
        if (!dd.m_pDD || dd.m_pDD->CreateSurface(row.width, row.height, &dd.m_pSurface[nId]) != S_OK) return FALSE;
        return dd.CopyImageToSurface(dd.m_pSurface[nId].get(), dd.m_pImage[nId]);
    }
};

}  // namespace

GameHarness::GameHarness(const GameOptions& options) {
    headless = plat::InstallHeadless();

    m_config.nSeed = options.seed;
    m_config.rules = options.rules;

    // The game reads its files by bare names from the working directory.
    const std::filesystem::path dataDir = PEXA_TEST_DATA_DIR;
    m_bDataFiles = options.dataFiles && std::filesystem::exists(dataDir / "back.bmp");
    if (m_bDataFiles) m_pDataDir = std::make_unique<WorkingDir>(dataDir.string());

    // The frame window that the quit operation closes, and the view in it.
    frame = new CFrameWnd;
    frame->CreateHandle(nullptr);
    view = m_bDataFiles ? new CPexaView : new SolidPictureView;
    view->SetRunConfig(m_config);
    view->m_pSoundObserver = &m_soundLog;
    view->m_pDrawObserver = options.drawObserver;
    view->CreateHandle(frame);

    // The view's start-up but for the timer: ticks are run by hand.
    view->OpenDevices(frame->GetSafeHwnd());
    view->LoadPictures();
    view->SetStartState();

    // Keyboard and mouse are acquired here, so that input scripted before
    // the first read counts (the game acquires them on its first reads,
    // which would drop that input).
    if (view->m_pKeyboard && view->m_pKeyboard->m_pDevice) view->m_pKeyboard->m_pDevice->Acquire();
    if (view->m_pMouse) view->m_pMouse->Acquire();

    GameSrand(view->m_nSeed);
    m_soundLog.sounds.clear();
}

GameHarness::~GameHarness() {
    // The view's destructor frees its tables, devices, display and the sound
    // device; then the backend goes.
    delete view;
    view = nullptr;
    delete frame;
    frame = nullptr;
    plat::Reset();
    m_pDataDir.reset();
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
    out.swap(m_soundLog.sounds);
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
    if (!dd.m_pDD || id < 0 || id >= CPexaView::kPictureCount) return;
    const CPexaView::Picture& pic = CPexaView::kPictures[id];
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
