// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A game view started by the program's own start-up steps on the headless
// backend, without the timer: a parent frame window, the view's devices, its
// 18 pictures under ids 0..17 in table order, and its start values. Tests
// then drive it tick by tick with scripted keys and mouse.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "config/RunConfig.h"
#include "pexaView.h"
#include "framework/framework.h"
#include "platform/headless/headless.h"
#include "sound/CSound.h"
#include "support/WorkingDir.h"

struct GameOptions {
    // Read the generated pictures and sounds from PEXA_TEST_DATA_DIR (and run
    // in that folder, where the game reads its one-shot sounds). When false,
    // or when the folder is missing, every picture of the view's table is
    // made in memory at the table's size, filled with one colour (index
    // PictureColor(id)), and the sounds are silent.
    bool dataFiles = false;
    // The run's seed (also a restart's) and optional rules.
    uint32_t seed = 1;
    GameRules rules;
    // Hears of what each frame draws (the view's, given to its display).
    CDrawObserver* drawObserver = nullptr;
};

// The colour index of picture `id`'s solid surface (never 0, the key).
constexpr uint8_t PictureColor(int id) { return static_cast<uint8_t>(100 + id); }

// The game itself, for fixtures and tools alike.
class GameHarness {
public:
    explicit GameHarness(const GameOptions& options);
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // One tick with these keys down (DIK codes) and this mouse input (bit 0
    // left button, bit 1 right), through the view's tick handler.
    void Tick(std::initializer_list<int> keys = {}, int dx = 0, int dy = 0, uint8_t buttons = 0);
    void Tick(const std::vector<int>& keys, int dx, int dy, uint8_t buttons);
    // The same tick posted as WM_GAME_TICK and dispatched through the view's
    // message map.
    void PostAndDispatchTick();

    // Names of the sounds played (CSound::Play calls) since the last call.
    std::vector<std::string> TakeSounds();
    // Messages waiting for the frame window (WM_CLOSE after the quit).
    std::vector<plat::Message> TakeMessages();
    // A pixel (palette index) of the frame shown by the last flip; -1 when
    // nothing was shown.
    int Pixel(int x, int y) const;
    // Replaces picture `id` by a surface of the same size whose pixel (x, y)
    // is pattern(x, y); its colour key stays.
    void PaintPicture(int id, uint8_t (*pattern)(int x, int y));

    // Whether the picture files were read (data folder present).
    bool UsesDataFiles() const { return m_bDataFiles; }

    plat::Headless* headless = nullptr;
    CFrameWnd* frame = nullptr;
    CPexaView* view = nullptr;

private:
    struct SoundLog final : CSoundObserver {
        void OnSoundPlayed(const std::string& strFileName, BOOL) override { sounds.push_back(strFileName); }
        std::vector<std::string> sounds;
    };

    bool m_bDataFiles = false;
    RunConfig m_config;
    SoundLog m_soundLog;
    std::unique_ptr<WorkingDir> m_pDataDir;
    std::vector<plat::Message> m_stash;
};

class GameFixture : public ::testing::Test {
protected:
    virtual GameOptions Options() const { return GameOptions{}; }
    void SetUp() override;
    void TearDown() override;

    void Tick(std::initializer_list<int> keys = {}, int dx = 0, int dy = 0, uint8_t buttons = 0) {
        game->Tick(keys, dx, dy, buttons);
    }
    // The title tick with Enter: the next tick is the first play frame.
    void StartPlay() { game->Tick({0x1C}); }
    // n ticks with nothing pressed.
    void Idle(int n) {
        for (int i = 0; i < n; ++i) game->Tick();
    }

    int Pixel(int x, int y) const { return game->Pixel(x, y); }

    std::unique_ptr<GameHarness> game;
    CPexaView* view = nullptr;
    plat::Headless* headless = nullptr;
};
