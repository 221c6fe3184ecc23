// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the benchmarks: the data folder, backends, and a game view
// started the way the program starts it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/RunConfig.h"
#include "framework/framework.h"
#include "platform/headless/headless.h"

class CPexaView;

namespace bench {

// The generated pictures and sounds (PEXA_BENCH_DATA_DIR, or $PEXA_DATA).
const std::string& DataDir();
std::string DataFile(const std::string& name);
std::vector<uint8_t> ReadFile(const std::string& path);

// Makes `dir` the working directory until destroyed.
class WorkingDir {
public:
    explicit WorkingDir(const std::string& dir);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::string m_previous;
};

enum class Backend { Headless, Sdl };

// The backend of the whole benchmark (set now, reset when destroyed). The SDL
// one opens its window (SDL_VIDEODRIVER=dummy unless set otherwise).
class BackendScope {
public:
    explicit BackendScope(Backend kind);
    ~BackendScope();
    BackendScope(const BackendScope&) = delete;
    BackendScope& operator=(const BackendScope&) = delete;
    bool Ok() const { return m_bOk; }
    // The headless backend's controls; null on SDL.
    plat::Headless* Headless() const { return m_pHeadless; }

private:
    bool m_bOk = false;
    plat::Headless* m_pHeadless = nullptr;
};

// A frame window with the game view in it, started by the view's own
// OnInitialUpdate in the data folder: real pictures, sounds and timer (which
// is stopped at once: ticks are run by hand), with the run's seed and rules.
class Game {
public:
    explicit Game(const RunConfig& config = RunConfig{});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Past the title screen: the next tick is a game frame.
    void StartPlay();
    // Fills every empty slot of every object table (enemies of every type,
    // enemy shots, explosions, items, splinters, bomb flames): the busiest
    // frame the tables allow.
    void FillTables();

    CPexaView* view = nullptr;
    CFrameWnd* frame = nullptr;

private:
    WorkingDir m_cd;
};

// The key snapshot the next keyboard read reports.
void SetKeys(std::initializer_list<int> keys);

}  // namespace bench
