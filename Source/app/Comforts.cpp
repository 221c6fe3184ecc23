#include "app/Comforts.h"

#include <algorithm>
#include <utility>

#include "app/OptionsMenu.h"
#include "input/KeyBindings.h"
#include "input/PadInput.h"

CComforts::CComforts(ComfortOptions options) : m_options(std::move(options)) {}

void CComforts::ApplyVolumes() {
    if (setVolumes)
        setVolumes(m_options.nVolume, m_options.nMusicVolume, m_options.nEffectsVolume, m_options.bMute);
}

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
        SetPaused(!m_bHelp, !m_bHelp);
        return true;
    case ProgramKey::kVolumeDown:
    case ProgramKey::kVolumeUp: {
        const int was = m_options.nVolume;
        const bool wasMuted = m_options.bMute;
        m_options.nVolume =
            std::clamp(m_options.nVolume + (key == ProgramKey::kVolumeUp ? kVolumeStep : -kVolumeStep), 0, 100);
        m_options.bMute = false;
        ApplyVolumes();
        SyncMenuSound();
        std::vector<SettingChange> changes;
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
    case WM_MOUSEMOVE:
        m_pMenu->OnPointerMove(line);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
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

void CComforts::OnFocus(bool focused) {
    // Coming back does not go on by itself: the player may not be ready.
    if (!focused && m_options.bPauseOnFocusLoss && !m_bPaused) SetPaused(true, false);
}

void CComforts::OnTick(Clock::time_point now) {
    if (!m_screen.notice.empty() && now >= m_noticeEnd) {
        m_screen.notice.clear();
        Update();
    }
}

void CComforts::OpenMenu() {
    if (m_pMenu == nullptr || m_bInMenu) return;
    SyncMenuSound();
    if (beforeMenu) beforeMenu(*m_pMenu);
    m_pMenu->Open();
    m_bInMenu = true;
    Hold(true);
    if (freePointer) freePointer(true);
    Update();
}

void CComforts::CloseMenu() {
    if (!m_bInMenu) return;
    if (m_pMenu->IsOpen()) m_pMenu->Close();
    m_bInMenu = false;
    if (freePointer) freePointer(false);
    // Back to the pause it was opened from, or to the game.
    Hold(m_bPaused);
    if (withholdInput) withholdInput();
    Update();
}

void CComforts::AfterMenuInput() {
    if (!m_pMenu->IsOpen()) {
        CloseMenu();
    } else {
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

void CComforts::SetBindings(std::vector<std::string> helpLines, std::vector<uint8_t> quitKeys) {
    m_options.helpLines = std::move(helpLines);
    m_options.quitKeys = std::move(quitKeys);
    Update();
}

void CComforts::SetPaused(bool paused, bool help, bool quitting) {
    const bool changed = paused != m_bPaused;
    m_bPaused = paused;
    m_bHelp = paused && help;
    if (!m_bInMenu) Hold(paused);
    // What was held to go on (or to leave the help) waits for its release;
    // a quit key is the game's at once.
    if (changed && !paused && !quitting && withholdInput) withholdInput();
    Update();
}

void CComforts::Hold(bool hold) {
    if (hold == m_bHeld) return;
    m_bHeld = hold;
    if (pauseSound) pauseSound(hold);
    if (pauseInput) pauseInput(hold);
}

void CComforts::ShowNotice(std::string text, Clock::duration time, Clock::time_point now) {
    m_screen.notice = std::move(text);
    m_noticeEnd = now + time;
    Update();
}

std::string CComforts::Kept(const std::vector<SettingChange>& changes) const {
    if (!save || changes.empty() || save(changes)) return {};
    return " (not saved)";
}

void CComforts::Update() {
    m_screen.dim = m_bPaused || m_bInMenu;
    m_screen.lines.clear();
    m_screen.menu.clear();
    m_screen.menuSelected = -1;
    m_screen.menuNote.clear();
    if (m_bInMenu) {
        m_screen.menu = m_pMenu->Lines();
        m_screen.menuSelected = m_pMenu->SelectedLine();
        m_screen.menuNote = m_pMenu->Note();
    } else if (m_bHelp) {
        m_screen.lines = m_options.helpLines;
        m_screen.lines.push_back("");
        m_screen.lines.push_back("F1 or P: back to the game");
    } else if (m_bPaused) {
        m_screen.lines = {"PAUSED", "", "P or Pause: go on",
                          m_pMenu != nullptr ? "F1: keys   F10: options   Esc: quit" : "F1: keys   Esc: quit"};
    }
    if (show) show(m_screen);
}
