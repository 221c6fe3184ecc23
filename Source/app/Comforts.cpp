#include "app/Comforts.h"

#include <algorithm>
#include <utility>

#include "app/Labels.h"
#include "input/KeyBindings.h"

namespace {

// The title picture's own "PRESS ENTER" and "ESC: QUIT", which the line
// naming other keys covers.
constexpr int kTitleKeysTop = 350;
constexpr int kTitleKeysWidth = 272;
constexpr int kTitleKeysHeight = 72;

}  // namespace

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
    const plat::Overlay before = m_screen;
    if (!m_screen.notice.empty() && now >= m_noticeEnd) m_screen.notice.clear();
    Lay(now);
    if (!(m_screen == before)) Update();
}

void CComforts::OnGameScreen(const GameScreen& screen, Clock::time_point now) {
    if (screen.bGameOver && !m_game.bGameOver) m_gameOverSince = now;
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

void CComforts::SetPaused(bool paused, bool help) {
    const bool changed = paused != m_bPaused;
    m_bPaused = paused;
    m_bHelp = paused && help;
    Lay(Clock::now());
    if (changed && pauseSound) pauseSound(paused);
    if (changed && pauseInput) pauseInput(paused);
    Update();
}

void CComforts::Lay(Clock::time_point now) {
    plat::Overlay& s = m_screen;
    s.dim = m_bPaused;
    s.lines.clear();
    if (m_bHelp) {
        s.lines = m_options.helpLines;
        s.lines.push_back("");
        s.lines.push_back("F1 or P: back to the game");
    } else if (m_bPaused) {
        s.lines = PauseLines(m_options.keys);
    }
    s.caption.clear();
    s.captionTop = 0;
    s.captionMinWidth = 0;
    s.captionMinHeight = 0;
    // The pause and the help name the keys themselves, over the whole.
    const bool playing = !m_bPaused;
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
    // The title fills the frame; play has the side panels.
    const bool whole = m_game.bTitle;
    s.areaLeft = whole ? 0 : m_options.nAreaLeft;
    s.areaRight = whole ? 640 : m_options.nAreaRight;
    const int size = std::clamp(m_options.nTextSize, 1, 2);
    s.linesScale = m_bHelp ? size : size + 1;
    s.captionScale = size + 1;
    s.noticeScale = size + 1;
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
