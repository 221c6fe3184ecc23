// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The player's comforts around the game, all outside its rules: pause (P,
// Pause, the window losing the focus), the help screen (F1), the options
// menu (F10, the pad's guide button), the volume keys, and the lines that
// name the keys bound over the title picture and under GAME OVER. While
// paused or in the menu the game gets no ticks at all; the platform dims the
// last frame and writes over it, never into the game's back buffer. A key or
// button held when the pause, the help or the menu closes reaches the game
// only once it has been released.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "input/KeyBindings.h"
#include "input/KeyTable.h"
#include "platform/platform.h"

class COptionsMenu;

struct ComfortOptions {
    bool bPauseOnFocusLoss = true;
    int nVolume = 100;         // 0..100, all sound
    int nMusicVolume = 100;    // 0..100
    int nEffectsVolume = 100;  // 0..100
    bool bMute = false;
    // The help screen's lines (the live key bindings).
    std::vector<std::string> helpLines;
    // The keys that quit the game: pressed while paused they end the pause,
    // so that the game's next tick sees them and quits as it always does.
    std::vector<uint8_t> quitKeys = {DIK_ESCAPE};
    // The bindings the pause, title and game-over lines name.
    CKeyBindings keys;
    // 1 or 2: the overlay's text at its own size or a size larger.
    int nTextSize = 1;
    // The columns the pause, help and game-over panels are centred in (the
    // playfield); the title's lines are centred on the whole frame.
    int nAreaLeft = 0;
    int nAreaRight = 640;
    // The top row of the game-over line (under the GAME OVER picture).
    int nGameOverCaptionTop = 280;
    // The GAME OVER picture's top row: the game's figures go above it.
    int nGameOverTop = 200;
};

// What the game shows after a tick.
struct GameScreen {
    bool bTitle = false;
    bool bGameOver = false;
    bool bRestartRule = false;  // the start key begins a new game after game over
    // At GAME OVER: the panel lines of the game's figures (none: not known).
    std::vector<std::string> summary;
    bool operator==(const GameScreen&) const = default;
};

class CComforts {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kVolumeStep = 10;
    static constexpr std::chrono::milliseconds kNoticeTime{1500};
    static constexpr std::chrono::seconds kScreenshotNoticeTime{2};
    // How long GAME OVER shows alone before the line saying what can be done.
    static constexpr std::chrono::milliseconds kGameOverHintDelay{2000};
    // How many of the game's ticks GAME OVER shows alone before the game's
    // figures come (two seconds).
    static constexpr int kSummaryDelayTicks = 40;

    explicit CComforts(ComfortOptions options);

    // Where the effects go (each may be left empty). `show` gets what the
    // platform draws over the last frame; its notice is short-lived.
    std::function<void(const plat::Overlay&)> show;
    std::function<void(bool paused)> pauseSound;
    std::function<void(bool paused)> pauseInput;  // mouse movement while paused is dropped
    std::function<void(int volume, int music, int effects, bool mute)> setVolumes;
    // The values the player changed with a key, to keep for the next run;
    // false when they could not be kept (the notice then says "not saved",
    // the new level holding for this run all the same).
    std::function<bool(const std::vector<SettingChange>& changes)> save;
    // The held keys and buttons wait for their release (the pause, the help
    // or the menu closed).
    std::function<void()> withholdInput;
    // The pointer is the menu's (true) or the game's again.
    std::function<void(bool free)> freePointer;
    // The menu is about to open: it may learn what changed outside it.
    std::function<void(COptionsMenu& menu)> beforeMenu;

    // The options menu opened by F10 and the guide button (null: none). It
    // stays the caller's.
    void SetMenu(COptionsMenu* pMenu) { m_pMenu = pMenu; }
    COptionsMenu* Menu() const { return m_pMenu; }

    // A key pressed (the key code, no modifiers held); true when it was one
    // of ours (the game's keyboard still sees the key as it always did).
    bool OnKeyDown(uint8_t code, bool modifiers, Clock::time_point now = Clock::now());
    // A pad's button pressed (SDL's numbering); true when it was ours (the
    // guide button, or any while the menu is open).
    bool OnPadButton(int button);
    // The free pointer over frame pixel (x, y): moved (WM_MOUSEMOVE),
    // clicked (WM_LBUTTONDOWN, WM_RBUTTONDOWN) or the wheel turned
    // (WM_MOUSEWHEEL, notches). True when the menu took it.
    bool OnPointer(UINT message, int32_t x, int32_t y, int notches);
    // The window gained or lost the focus.
    void OnFocus(bool focused);
    // Between ticks: a notice goes once its time is up; the game-over line
    // comes once its time has come.
    void OnTick(Clock::time_point now = Clock::now());
    // After each tick the game ran: the title's and game over's lines, and
    // the game's figures kSummaryDelayTicks ticks after GAME OVER began.
    void OnGameScreen(const GameScreen& screen, Clock::time_point now = Clock::now());
    // New bindings or text size while running: the lines shown name them at once.
    void SetKeys(const CKeyBindings& keys, std::vector<uint8_t> quitKeys, std::vector<std::string> helpLines);
    void SetTextSize(int size);
    // A notice of the program's own in the corner for `time` (F12's "Saved
    // pexa-0003.bmp"), replacing the one shown.
    void ShowNotice(std::string text, Clock::duration time, Clock::time_point now = Clock::now());

    bool Paused() const { return m_bPaused; }
    bool HelpShown() const { return m_bHelp; }
    bool MenuOpen() const;
    // The game gets no ticks: paused or in the menu.
    bool HoldsGame() const { return m_bPaused || MenuOpen(); }
    void OpenMenu();
    void CloseMenu();
    // The volumes as the menu set them.
    void SetVolumes(int volume, int music, int effects, bool mute);
    // Pause on focus loss, as the menu set it.
    void SetPauseOnFocusLoss(bool pause) { m_options.bPauseOnFocusLoss = pause; }
    const plat::Overlay& Screen() const { return m_screen; }
    int Volume() const { return m_options.nVolume; }
    bool Muted() const { return m_options.bMute; }
    // Sends the volumes as they are now (at start).
    void ApplyVolumes();

private:
    // quitting: the pause ends for a quit key, which must reach the game.
    void SetPaused(bool paused, bool help, bool quitting = false);
    // The screen from the state: the lines, the caption, the menu, the sizes
    // and area.
    void Lay(Clock::time_point now);
    // The changes handed to save; " (not saved)" when they were not kept.
    std::string Kept(const std::vector<SettingChange>& changes) const;
    void Update();
    // The game holds (sound, mouse movement) or goes on.
    void Hold(bool hold);
    // The menu took input: it may have closed itself.
    void AfterMenuInput();
    // The menu shows the volume and mute as they are.
    void SyncMenuSound();

    ComfortOptions m_options;
    COptionsMenu* m_pMenu = nullptr;
    // Where the free pointer was last reported since the menu opened: freeing
    // it reports where it rests, which must not select the item under it.
    bool m_bPointerKnown = false;
    int32_t m_nPointerX = 0;
    int32_t m_nPointerY = 0;
    bool m_bPaused = false;
    bool m_bHelp = false;
    bool m_bHeld = false;  // the sound and the mouse are held
    bool m_bInMenu = false;
    GameScreen m_game;
    Clock::time_point m_gameOverSince{};  // when m_game.bGameOver began
    int m_nGameOverTicks = 0;             // the game's ticks since then
    plat::Overlay m_screen;
    Clock::time_point m_noticeEnd{};
};
