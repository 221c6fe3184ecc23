#include "app/Comforts.h"

#include <algorithm>
#include <utility>

#include "input/KeyBindings.h"

CComforts::CComforts(ComfortOptions options) : m_options(std::move(options)) {}

void CComforts::ApplyVolumes() {
    if (setVolumes)
        setVolumes(m_options.nVolume, m_options.nMusicVolume, m_options.nEffectsVolume, m_options.bMute);
}

bool CComforts::OnKeyDown(uint8_t code, bool modifiers, Clock::time_point now) {
    if (modifiers) return false;
    const ProgramKey key = ProgramKeyOf(code);
    switch (key) {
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
        std::vector<SettingChange> changes;
        if (m_options.nVolume != was) changes.push_back({"sound", "volume", std::to_string(m_options.nVolume)});
        if (wasMuted) changes.push_back({"sound", "mute", "false"});
        ShowNotice("Volume " + std::to_string(m_options.nVolume) + "%" + Kept(changes), kNoticeTime, now);
        return true;
    }
    case ProgramKey::kMute: {
        m_options.bMute = !m_options.bMute;
        ApplyVolumes();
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
        SetPaused(false, false);
    return false;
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

void CComforts::SetPaused(bool paused, bool help) {
    const bool changed = paused != m_bPaused;
    m_bPaused = paused;
    m_bHelp = paused && help;
    m_screen.dim = paused;
    m_screen.lines.clear();
    if (m_bHelp) {
        m_screen.lines = m_options.helpLines;
        m_screen.lines.push_back("");
        m_screen.lines.push_back("F1 or P: back to the game");
    } else if (paused) {
        m_screen.lines = {"PAUSED", "", "P or Pause: go on", "F1: keys   Esc: quit"};
    }
    if (changed && pauseSound) pauseSound(paused);
    if (changed && pauseInput) pauseInput(paused);
    Update();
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
    if (show) show(m_screen);
}
