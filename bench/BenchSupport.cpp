// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "pexaView.h"
#include "sound/CSound.h"
#include "timer/CMMTimer.h"

namespace bench {

// Sets up what the benchmarks share: the data folder, the working directory, a platform backend
// and a game view whose ticks are run by hand. A Game reaches the platform services through its
// timer, so a BackendScope has to come first. StartPlay and FillTables then act on the view that
// Game has already initialised.
const std::string& DataDir() {
    // Evaluated once, at the first call: a later change of PEXA_DATA has no effect. A variable
    // that is set but empty counts as unset.
    static const std::string dir = [] {
        const char* env = std::getenv("PEXA_DATA");
        return std::string(env && *env ? env : PEXA_BENCH_DATA_DIR);
    }();
    return dir;
}

std::string DataFile(const std::string& name) { return DataDir() + "/" + name; }

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WorkingDir::WorkingDir(const std::string& dir) {
    char buf[4096];
    // When getcwd fails, m_previous stays empty and the destructor leaves the directory as it is.
    if (getcwd(buf, sizeof buf)) m_previous = buf;
    if (chdir(dir.c_str()) != 0) std::perror(dir.c_str());
}

WorkingDir::~WorkingDir() {
    if (!m_previous.empty() && chdir(m_previous.c_str()) != 0) std::perror(m_previous.c_str());
}

// Ok() stays false when the SDL services cannot be made or the window does not open. Install
// precedes OpenWindow because plat::Window() is the installed backend's.
BackendScope::BackendScope(Backend kind) {
    if (kind == Backend::Headless) {
        m_pHeadless = plat::InstallHeadless();
        m_bOk = true;
        return;
    }
    auto sdl = plat::CreateSdlServices(plat::SdlOptions{false});
    if (!sdl) return;
    plat::Install(std::move(*sdl));
    m_bOk = plat::Window().OpenWindow("pexa bench", false);
}

BackendScope::~BackendScope() {
    // The sound device is a global, so it is released here, before Reset takes its backend away.
    ReleaseSoundDevice();
    plat::Reset();
}

// m_cd is initialised before the body, so relative names opened from OnInitialUpdate resolve in
// the data folder. As a member it also outlives the destructor's body, and the old directory
// returns only after the view is gone.
Game::Game(const RunConfig& config) : m_cd(DataDir()) {
    frame = new CFrameWnd;
    frame->CreateHandle(nullptr);
    AfxSetMainWnd(frame);
    view = new CPexaView;
    view->SetRunConfig(config);
    view->CreateHandle(frame);
    view->OnInitialUpdate();
    // Ticks are run by hand, as fast as they go.
    if (view->m_pTimer) view->m_pTimer->Stop();
}

// The view goes before the frame it was created in, and the main window is cleared before the
// frame it points to is deleted.
Game::~Game() {
    delete view;
    view = nullptr;
    AfxSetMainWnd(nullptr);
    delete frame;
    frame = nullptr;
}

void Game::StartPlay() {
    // What Enter on the title screen does.
    view->m_bTitle = 0;
    view->m_sndBgm.Play(1);
}

// Occupied slots are kept, so a repeated call only refills the empty ones. Positions derive from
// the slot number alone, which makes the fill the same in every run.
void Game::FillTables() {
    CPexaView& v = *view;
    // Enemies of every type (the boss in slot 0, as the stage puts it), spread
    // over the upper playfield, away from the gunman.
    for (int k = 0; k < kEnemySlots; ++k) {
        if (v.m_enemy[k]) continue;
        const int type = k == 0 ? kBossType : k % 9;
        // Slot 10, for example, gets type 1, second argument 1, x = 20 + 370 % 330 = 60 and y = 10
        // + 230 % 250 = 240.
        v.m_enemy[k] = new CEnemy(type, k % 3 == 0 ? kNoEnemy : k % 3, 20 + (k * 37) % 330, 10 + (k * 23) % 250);
    }
    for (int k = 0; k < kShotSlots; ++k) {
        if (v.m_shot[k]) continue;
        const int kind = k % 10;
        // The fourth argument runs from -2 to 2; slot 7 gives kind 7 at (347, 223) with 0 there.
        v.m_shot[k] = new CEnemyShot(kind, 60 + (k * 41) % 300, 20 + (k * 29) % 260, (k % 5) - 2, 3);
    }
    for (int k = 0; k < kEnemySlots; ++k)
        if (!v.m_enemyBlast[k]) v.m_enemyBlast[k] = new CEnemyBlast(50 + (k * 31) % 330, (k * 17) % 400);
    for (int k = 0; k < kPlayerBlastSlots; ++k)
        if (!v.m_playerBlast[k]) v.m_playerBlast[k] = new CPlayerBlast(60 + k * 70, 300);
    for (int k = 0; k < kSplinterSlots; ++k)
        if (!v.m_splinter[k]) v.m_splinter[k] = new CSplinter(k % 2, 50 + (k * 43) % 350, (k * 19) % 420);
    for (int k = 0; k < kItemSlots; ++k)
        if (!v.m_item[k]) v.m_item[k] = new CItem(k % 5, 50 + (k * 47) % 350, (k * 13) % 300);
    for (int k = 0; k < kFireSlots; ++k)
        if (!v.m_fire[k]) v.m_fire[k] = new CBombFire;
    // Keep the gunman in play: no hit ends the run.
    v.m_player.m_nLives = 5;
    v.m_bGameOver = 0;
}

}  // namespace bench
