// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Comforts.h"

#include <algorithm>
#include <utility>

#include "app/Labels.h"
#include "app/OptionsMenu.h"
#include "input/KeyBindings.h"
#include "input/PadInput.h"

namespace {

// The title picture's own "PRESS ENTER" and "ESC: QUIT", which the line
// naming other keys covers.
constexpr int kTitleKeysTop = 350;
// Least sizes for the caption's box, so that a short line still covers both texts of the picture.
constexpr int kTitleKeysWidth = 272;
constexpr int kTitleKeysHeight = 72;

}  // namespace

// Just keeps the options; the volumes reach the sound when ApplyVolumes is called.
CComforts::CComforts(ComfortOptions options) : m_options(std::move(options)) {}

void CComforts::ApplyVolumes() {
    if (setVolumes)
        setVolumes(m_options.nVolume, m_options.nMusicVolume, m_options.nEffectsVolume, m_options.bMute);
}

// Stays true after the menu has closed itself, until CloseMenu has tidied up. OpenMenu sets the
// flag only with a menu present, so code behind this test uses m_pMenu without a null check.
bool CComforts::MenuOpen() const { return m_bInMenu; }

bool CComforts::OnKeyDown(uint8_t code, bool modifiers, Clock::time_point now) {
    if (modifiers) return false;
    const ProgramKey key = ProgramKeyOf(code);
    if (MenuOpen()) {
        const bool volume =
            key == ProgramKey::kVolumeDown || key == ProgramKey::kVolumeUp || key == ProgramKey::kMute;
        // A screenshot and the volume keys work in the menu as anywhere;
        // every other key is the menu's (and all of them while it waits for
        // a key to bind).
        if (m_pMenu->Capturing() || !volume) {
            // Not taken here, so that the main frame gets the key and saves the picture.
            if (key == ProgramKey::kScreenshot && !m_pMenu->Capturing()) return false;
            m_pMenu->OnKey(code);
            AfterMenuInput();
            return true;
        }
    }
    switch (key) {
    case ProgramKey::kMenu:
        OpenMenu();
        return true;
    case ProgramKey::kPause:
        SetPaused(!m_bPaused, false);
        return true;
    case ProgramKey::kHelp:
        // From a plain pause this adds the help and stays paused; with the help up it ends the
        // pause as well, and does not fall back to the plain one.
        SetPaused(!m_bHelp, !m_bHelp);
        return true;
    case ProgramKey::kVolumeDown:
    case ProgramKey::kVolumeUp: {
        const int was = m_options.nVolume;
        const bool wasMuted = m_options.bMute;
        m_options.nVolume =
            std::clamp(m_options.nVolume + (key == ProgramKey::kVolumeUp ? kVolumeStep : -kVolumeStep), 0, 100);
        // Either volume key also ends a mute, even at 0 or 100 where the volume itself cannot
        // move.
        m_options.bMute = false;
        ApplyVolumes();
        SyncMenuSound();
        std::vector<SettingChange> changes;
        // Just what really changed is saved: a step up at 100 without mute saves nothing, but the
        // notice still appears.
        if (m_options.nVolume != was) changes.push_back({"sound", "volume", std::to_string(m_options.nVolume)});
        if (wasMuted) changes.push_back({"sound", "mute", "false"});
        ShowNotice("Volume " + std::to_string(m_options.nVolume) + "%" + Kept(changes), kNoticeTime, now);
        return true;
    }
    case ProgramKey::kMute: {
        m_options.bMute = !m_options.bMute;
        ApplyVolumes();
        SyncMenuSound();
        const std::string kept = Kept({{"sound", "mute", m_options.bMute ? "true" : "false"}});
        ShowNotice((m_options.bMute ? "Sound off" : "Volume " + std::to_string(m_options.nVolume) + "%") + kept,
                   kNoticeTime, now);
        return true;
    }
    default:
        break;
    }
    // Quitting still works while paused: the pause ends and the game's next
    // tick reads the key.
    if (m_bPaused && std::find(m_options.quitKeys.begin(), m_options.quitKeys.end(), code) != m_options.quitKeys.end())
        SetPaused(false, false, true);
    return false;
}

bool CComforts::OnPadButton(int button) {
    if (MenuOpen()) {
        m_pMenu->OnPadButton(button);
        AfterMenuInput();
        return true;
    }
    if (PadInput(button) == PadInput::kGuide && m_pMenu != nullptr) {
        OpenMenu();
        return true;
    }
    return false;
}

bool CComforts::OnPointer(UINT message, int32_t x, int32_t y, int notches) {
    if (!MenuOpen()) return false;
    const int line = plat::MenuLineAt(m_screen, x, y);
    switch (message) {
    case WM_MOUSEMOVE: {
        // The first report after the menu opens just sets the starting point, so a mouse at rest
        // does not move the selection away from the keys.
        const bool moved = m_bPointerKnown && (x != m_nPointerX || y != m_nPointerY);
        m_bPointerKnown = true;
        m_nPointerX = x;
        m_nPointerY = y;
        if (!moved) return true;
        m_pMenu->OnPointerMove(line);
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // The line is selected first, so that the click acts on the line under the pointer.
        m_pMenu->OnPointerMove(line);
        m_pMenu->OnPointerClick(line, message == WM_RBUTTONDOWN);
        break;
    case WM_MOUSEWHEEL:
        m_pMenu->OnWheel(notches);
        break;
    default:
        return false;
    }
    AfterMenuInput();
    return true;
}

// An existing pause is left alone, as setting it again would close the help. With the menu open
// the pause is set beneath it, so closing the menu leads to the pause and not into the game.
void CComforts::OnFocus(bool focused) {
    // Coming back does not go on by itself: the player may not be ready.
    if (!focused && m_options.bPauseOnFocusLoss && !m_bPaused) SetPaused(true, false);
}

void CComforts::OnTick(Clock::time_point now) {
    // Copied before the notice is cleared, or its end would not count as a change and it would
    // stay on the window.
    const plat::Overlay before = m_screen;
    if (!m_screen.notice.empty() && now >= m_noticeEnd) m_screen.notice.clear();
    Lay(now);
    if (!(m_screen == before)) Update();
}

void CComforts::OnGameScreen(const GameScreen& screen, Clock::time_point now) {
    // This and the next line compare the new screen with the last one, so both must come before
    // m_game is replaced. The tick count is 0 on the first game-over screen and 1 on the second.
    if (screen.bGameOver && !m_game.bGameOver) m_gameOverSince = now;
    m_nGameOverTicks = screen.bGameOver && m_game.bGameOver ? m_nGameOverTicks + 1 : 0;
    m_game = screen;
    const plat::Overlay before = m_screen;
    Lay(now);
    if (!(m_screen == before)) Update();
}

void CComforts::SetKeys(const CKeyBindings& keys, std::vector<uint8_t> quitKeys,
                        std::vector<std::string> helpLines) {
    m_options.keys = keys;
    m_options.quitKeys = std::move(quitKeys);
    m_options.helpLines = std::move(helpLines);
    Lay(Clock::now());
    Update();
}

void CComforts::SetTextSize(int size) {
    m_options.nTextSize = size;
    Lay(Clock::now());
    Update();
}

void CComforts::OpenMenu() {
    if (m_pMenu == nullptr || m_bInMenu) return;
    // SetVolumes does not tell the menu, so its values are brought up to date before it opens.
    SyncMenuSound();
    if (beforeMenu) beforeMenu(*m_pMenu);
    m_pMenu->Open();
    m_bInMenu = true;
    m_bPointerKnown = false;
    Hold(true);
    if (freePointer) freePointer(true);
    Lay(Clock::now());
    Update();
}

// Reached with the menu already closed by its own input, or still open when called directly; hence
// the test before Close.
void CComforts::CloseMenu() {
    if (!m_bInMenu) return;
    if (m_pMenu->IsOpen()) m_pMenu->Close();
    m_bInMenu = false;
    if (freePointer) freePointer(false);
    // Back to the pause it was opened from, or to the game.
    Hold(m_bPaused);
    // The key or button that closed the menu must be let go before the game hears it.
    if (withholdInput) withholdInput();
    Lay(Clock::now());
    Update();
}

void CComforts::AfterMenuInput() {
    if (!m_pMenu->IsOpen()) {
        CloseMenu();
    } else {
        Lay(Clock::now());
        Update();
    }
}

void CComforts::SyncMenuSound() {
    if (m_pMenu == nullptr) return;
    m_pMenu->SetValue("sound", "volume", std::to_string(m_options.nVolume));
    m_pMenu->SetValue("sound", "mute", m_options.bMute ? "true" : "false");
}

void CComforts::SetVolumes(int volume, int music, int effects, bool mute) {
    m_options.nVolume = std::clamp(volume, 0, 100);
    m_options.nMusicVolume = std::clamp(music, 0, 100);
    m_options.nEffectsVolume = std::clamp(effects, 0, 100);
    m_options.bMute = mute;
    ApplyVolumes();
}

void CComforts::SetPaused(bool paused, bool help, bool quitting) {
    // Taken before m_bPaused is overwritten, since input is withheld just when a pause really
    // ends.
    const bool changed = paused != m_bPaused;
    m_bPaused = paused;
    m_bHelp = paused && help;
    Lay(Clock::now());
    // An open menu keeps the game held whatever the pause does; CloseMenu settles it afterwards.
    if (!m_bInMenu) Hold(paused);
    // What was held to go on (or to leave the help) waits for its release;
    // a quit key is the game's at once.
    if (changed && !paused && !quitting && withholdInput) withholdInput();
    Update();
}

// Pause and menu can overlap, so the callbacks run on a real change and not once for each of the
// two.
void CComforts::Hold(bool hold) {
    if (hold == m_bHeld) return;
    m_bHeld = hold;
    if (pauseSound) pauseSound(hold);
    if (pauseInput) pauseInput(hold);
}

// Builds everything but the notice anew from the current state, so nothing stale is left over. It
// does not show the result: callers do that with Update, some of them after comparing with the old
// overlay.
void CComforts::Lay(Clock::time_point now) {
    plat::Overlay& s = m_screen;
    s.dim = m_bPaused || m_bInMenu;
    s.lines.clear();
    s.menu.clear();
    s.menuSelected = -1;
    s.menuNote.clear();
    if (m_bInMenu) {
        s.menu = m_pMenu->Lines();
        s.menuSelected = m_pMenu->SelectedLine();
        s.menuNote = m_pMenu->Note();
    } else if (m_bHelp) {
        s.lines = m_options.helpLines;
        s.lines.push_back("");
        s.lines.push_back("F1 or P: back to the game");
    } else if (m_bPaused) {
        s.lines = PauseLines(m_options.keys);
    }
    s.caption.clear();
    s.summary.clear();
    s.captionTop = 0;
    s.captionMinWidth = 0;
    s.captionMinHeight = 0;
    // The pause, the help and the menu name the keys themselves, over the
    // whole.
    const bool playing = !m_bPaused && !m_bInMenu;
    // An empty caption leaves the minimum sizes at 0, and the picture's own texts stay visible.
    if (playing && m_game.bTitle) {
        s.caption = TitleCaption(m_options.keys);
        if (!s.caption.empty()) {
            s.captionTop = kTitleKeysTop;
            s.captionMinWidth = kTitleKeysWidth;
            s.captionMinHeight = kTitleKeysHeight;
        }
    } else if (playing && m_game.bGameOver && now - m_gameOverSince >= kGameOverHintDelay) {
        s.caption = GameOverCaption(m_options.keys, m_game.bRestartRule);
        s.captionTop = m_options.nGameOverCaptionTop;
    }
    if (playing && m_game.bGameOver && m_nGameOverTicks >= kSummaryDelayTicks) s.summary = m_game.summary;
    // The title fills the frame; play has the side panels. The menu is on
    // the playfield always.
    const bool whole = m_game.bTitle && !m_bInMenu;
    s.areaLeft = whole ? 0 : m_options.nAreaLeft;
    s.areaRight = whole ? 640 : m_options.nAreaRight;
    // Size 1 gives help lines at scale 1 and pause lines and captions at 2; a setting of 5 is cut
    // to 2 and gives 2 and 3.
    const int size = std::clamp(m_options.nTextSize, 1, 2);
    s.linesScale = m_bHelp ? size : size + 1;
    s.captionScale = size + 1;
    s.noticeScale = size + 1;
    const plat::Overlay none;
    // Without a summary these hold the defaults, so a part that is not drawn cannot make two
    // overlays differ.
    s.summaryScale = s.summary.empty() ? none.summaryScale : size;
    s.summaryBottom = s.summary.empty() ? none.summaryBottom : m_options.nGameOverTop;
}

// Replaces a notice still showing and starts its time afresh; OnTick removes it at the end time.
void CComforts::ShowNotice(std::string text, Clock::duration time, Clock::time_point now) {
    m_screen.notice = std::move(text);
    m_noticeEnd = now + time;
    // With what changed along with it (the menu's volume).
    Lay(now);
    Update();
}

std::string CComforts::Kept(const std::vector<SettingChange>& changes) const {
    // The call to save happens inside this test, after the checks for a missing callback and an
    // empty list. Text comes back just when saving was tried and failed.
    if (!save || changes.empty() || save(changes)) return {};
    return " (not saved)";
}

void CComforts::Update() {
    if (show) show(m_screen);
}
