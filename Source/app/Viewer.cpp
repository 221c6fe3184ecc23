// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Viewer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/Comforts.h"
#include "framework/framework.h"
#include "input/KeyBindings.h"
#include "input/KeyTable.h"
#include "pexaView.h"
#include "platform/input.h"
#include "replay/Session.h"
#include "timer/CMMTimer.h"

namespace {

// Lets a watched replay be paused, stepped, sought, played at other speeds and handed over to the
// player. Key and pointer events become calls on the session, while OnTick decides at each turn
// whether the game gets a tick and runs the extra ones of the fast speeds itself. Pause, speed and
// position changes end in Changed, which compares the timeline with the one last shown and calls
// out only when it differs. The effects on sound, pointer, window and messages go through
// callbacks that ConnectViewer fills in.
constexpr uint8_t kKeyT = 0x14;
constexpr uint8_t kKeyLeftBracket = 0x1A;
constexpr uint8_t kKeyRightBracket = 0x1B;
constexpr uint8_t kKeyPeriod = 0x34;

// Indexed by m_nSpeed like kSpeedQuarters, so both tables must keep the same order.
const char* const kSpeedNames[CReplayViewer::kSpeeds] = {"0.25x", "0.5x", "1x", "2x", "4x", "8x", "16x"};

}  // namespace

CReplayViewer::CReplayViewer(CSession* pSession) : m_pSession(pSession) {}

bool CReplayViewer::Active() const { return m_pSession && m_pSession->Watching(); }

CPexaView* CReplayViewer::View() const {
    if (m_pView) return m_pView;
    // Until OnTick has brought a view, for example when a replay starts from a menu, the view is
    // looked up by its window; the cast gives null for a window of another class.
    return dynamic_cast<CPexaView*>(CWnd::FromHandle(g_hWndView));
}

std::string CReplayViewer::Clock(long nTicks) {
    // Negative ticks count as zero. 1230 ticks are 61 seconds, shown as "01:01".
    const long seconds = std::max(nTicks, 0L) / kTicksPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

std::string CReplayViewer::TimelineText() const {
    // The total is at least the current tick, so the time shown cannot run past it.
    const long total = std::max(m_pSession->DemoLength(), m_pSession->Ticks());
    std::string text = Clock(m_pSession->Ticks()) + " / " + Clock(total) + "   " + kSpeedNames[m_nSpeed];
    if (m_pSession->AtDemoEnd())
        text += "   the end: Esc to leave";
    else if (m_bPaused)
        text += "   paused: Space goes on, . one tick";
    else
        text += "   Space: pause   [ ]: speed";
    return text + "   T: take over";
}

plat::Overlay CReplayViewer::Decorate(plat::Overlay overlay) const {
    if (!Active()) return overlay;
    overlay.timeline = TimelineText();
    const long total = std::max(m_pSession->DemoLength(), m_pSession->Ticks());
    // Multiplied in 64 bits before dividing, so a long replay does not overflow; a total of zero
    // counts as a full timeline instead of dividing by zero.
    overlay.timelineDone =
        total > 0 ? int32_t(int64_t(m_pSession->Ticks()) * plat::kTimelineWhole / total) : plat::kTimelineWhole;
    return overlay;
}

void CReplayViewer::Changed() {
    // The sound stops while paused and at the end.
    const bool silent = Active() && (m_bPaused || m_pSession->AtDemoEnd());
    // Handled before the early return below, since the sound can change while the timeline stays
    // the same. Calling out only on a change keeps this cheap after every tick.
    if (silent != m_bSoundPaused && pauseSound) pauseSound(silent);
    m_bSoundPaused = silent;
    const plat::Overlay now = Decorate(plat::Overlay{});
    if (now.timeline == m_shown.timeline && now.timelineDone == m_shown.timelineDone) return;
    m_shown = now;
    if (changed) changed();
}

bool CReplayViewer::OnKeyDown(uint8_t code, LPARAM mods) {
    // Combinations with Ctrl or Alt are left to others; Shift only lengthens the seek step.
    if (!Active() || (mods & (plat::kModCtrl | plat::kModAlt)) != 0) return false;
    const bool shift = (mods & plat::kModShift) != 0;
    const long step = shift ? kLongSeek : kShortSeek;
    switch (code) {
    case DIK_SPACE:
        SetPaused(!m_bPaused);
        return true;
    case kKeyPeriod:
        // Paused here, or by the comforts' pause (P).
        if (m_bPaused || m_bHeld) Step();
        return true;
    case DIK_LEFT:
        SeekTo(m_pSession->Ticks() - step);
        return true;
    case DIK_RIGHT:
        SeekTo(m_pSession->Ticks() + step);
        return true;
    case DIK_HOME:
        SeekTo(0);
        return true;
    case DIK_END:
        SeekTo(m_pSession->DemoLength());
        return true;
    case kKeyLeftBracket:
        SetSpeed(m_nSpeed - 1);
        return true;
    case kKeyRightBracket:
        SetSpeed(m_nSpeed + 1);
        return true;
    case kKeyT:
        TakeOver();
        return true;
    case DIK_ESCAPE:
        // BackToPlay succeeds only for a replay started from a game; for any other, Esc closes the
        // window.
        if (!BackToPlay() && close) close();
        return true;
    default:
        return false;
    }
}

bool CReplayViewer::OnPointer(UINT message, int32_t x, int32_t y, WPARAM buttons) {
    if (!Active()) return false;
    const plat::Overlay shown = Decorate(plat::Overlay{});
    const long total = m_pSession->DemoLength();
    if (message == WM_LBUTTONDOWN) {
        const int32_t at = plat::TimelineAt(shown, x, y);
        // A negative position means the click missed the timeline, so it starts no drag.
        m_bDragging = at >= 0;
        if (m_bDragging) SeekTo(long(int64_t(at) * total / plat::kTimelineWhole));
    } else if (message == WM_MOUSEMOVE) {
        // The end of a drag is noticed here, by the left button's bit missing from the next move.
        m_bDragging = m_bDragging && (buttons & 1) != 0;
        // The pointer's height is not passed on, so it plays no part in a drag.
        const int32_t at = plat::TimelineAt(shown, x, -1);
        if (m_bDragging && at >= 0) SeekTo(long(int64_t(at) * total / plat::kTimelineWhole));
    }
    return true;
}

bool CReplayViewer::OnTick(CPexaView* pView) {
    m_pView = pView;
    m_bHeld = false;
    if (!Active()) {
        // Taken over (or never watching): the game's as before.
        if (m_bMuted) SetSpeed(kNormalSpeed);
        return true;
    }
    if (!m_bPointerFree) {
        if (freePointer) freePointer(true);
        m_bPointerFree = true;
    }
    if (m_bPaused || m_pSession->AtDemoEnd()) {
        Changed();
        return false;
    }
    // Each turn earns quarter ticks. At 0.25x one is earned, so three turns give nothing and the
    // fourth one tick; at 4x sixteen are earned, so three ticks run here undrawn and the fourth
    // goes to the game through the true returned.
    m_nCredit += kSpeedQuarters[m_nSpeed];
    const int due = m_nCredit / 4;
    m_nCredit %= 4;
    if (due == 0) return false;
    // The ticks before the last of this turn are not drawn.
    for (int i = 1; i < due && !m_pSession->AtDemoEnd(); ++i) m_pSession->RunTick(pView, false);
    if (m_pSession->AtDemoEnd()) {
        // The last one was not drawn: drawn again, exactly.
        m_pSession->SeekTo(pView, m_pSession->Ticks());
        Changed();
        return false;
    }
    return true;
}

void CReplayViewer::OnHeld() {
    // Makes the next OnTick ask for the free pointer again, since whoever holds the game may have
    // changed it meanwhile.
    m_bPointerFree = false;
    m_bHeld = true;
}

void CReplayViewer::AfterTick() { Changed(); }

void CReplayViewer::SeekTo(long nTick) {
    if (!Active()) return;
    m_pSession->SeekTo(View(), nTick);
    // A fraction earned before the jump must not count towards the first tick after it.
    m_nCredit = 0;
    Changed();
}

void CReplayViewer::SetPaused(bool paused) {
    if (paused == m_bPaused) return;
    m_bPaused = paused;
    Changed();
}

void CReplayViewer::Step() {
    if (!Active() || m_pSession->AtDemoEnd()) return;
    // Runs one drawn tick at once, past OnTick and its credit, so it works while paused.
    m_pSession->RunTick(View(), true);
    Changed();
}

void CReplayViewer::SetSpeed(int index) {
    // Clamping lets the keys ask for one step beyond either end without a check of their own.
    m_nSpeed = std::clamp(index, 0, kSpeeds - 1);
    m_nCredit = 0;
    const bool muted = m_nSpeed != kNormalSpeed;
    if (muted != m_bMuted && mute) mute(muted);
    m_bMuted = muted;
    Changed();
}

bool CReplayViewer::TakeOver() {
    if (!Active()) return false;
    std::string error;
    if (!m_pSession->TakeOver(View(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        if (notice) notice("No take-over: " + error);
        return false;
    }
    HandOverToPlayer();
    const std::string& path = m_pSession->TakeOverPath();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // shown.
    if (notice) notice("Your game from here: " + path.substr(path.find_last_of('/') + 1));
    if (changed) changed();
    return true;
}

bool CReplayViewer::BackToPlay() {
    if (!Active() || !m_pSession->CanGoBackToPlay()) return false;
    std::string error;
    if (!m_pSession->BackToPlay(View(), &error) && !error.empty()) {
        // The game is played unrecorded.
        std::fprintf(stderr, "%s\n", error.c_str());
        if (notice) notice("Not recorded: " + error);
    }
    // Whether the session still watches decides the result, not its return value: a new game may
    // have begun although its recording failed.
    if (Active()) return false;
    HandOverToPlayer();
    if (changed) changed();
    return true;
}

void CReplayViewer::HandOverToPlayer() {
    // Goes through the setters, so sound paused or muted for the viewer comes back as the flags
    // are cleared.
    SetPaused(false);
    SetSpeed(kNormalSpeed);
    m_bDragging = false;
    if (m_bPointerFree && freePointer) freePointer(false);
    m_bPointerFree = false;
    m_shown = plat::Overlay{};
}

bool CReplayViewer::Watch(const std::string& strPath, long nStart, std::string* error) {
    std::string why;
    if (!m_pSession->StartWatching(View(), strPath, &why)) {
        if (error) *error = why;
        return false;
    }
    // Clears what an earlier replay left behind, and does so only once the new one has started, so
    // a failed start changes nothing here.
    m_bPaused = false;
    SetSpeed(kNormalSpeed);
    m_bPointerFree = false;
    m_pSession->SeekTo(View(), nStart);
    Changed();
    return true;
}

void ConnectViewer(CReplayViewer* pViewer, CComforts* pComforts) {
    // Both this and the comforts' show pass through Decorate, so neither draws an overlay without
    // the timeline. The lambdas hold plain pointers, so both objects must outlive the callbacks.
    pViewer->changed = [pViewer, pComforts] { plat::Video().SetOverlay(pViewer->Decorate(pComforts->Screen())); };
    pComforts->show = [pViewer](const plat::Overlay& overlay) {
        plat::Video().SetOverlay(pViewer->Decorate(overlay));
    };
    pViewer->mute = [pComforts](bool muted) {
        if (muted)
            plat::Audio().SetVolumes(pComforts->Volume(), 0, 0, true);
        else
            pComforts->ApplyVolumes();
    };
    // Going on in the viewer must not start the sound while the comforts still hold the game.
    pViewer->pauseSound = [pComforts](bool paused) { plat::Audio().SetPaused(paused || pComforts->HoldsGame()); };
    pViewer->freePointer = [](bool free) {
        plat::SetPointerFree(free);
        // What was pressed for the viewer never reaches the game.
        if (!free) plat::WithholdHeldInput();
    };
    pViewer->close = [] {
        if (CWnd* pMain = AfxGetMainWnd()) pMain->PostMessage(WM_CLOSE);
    };
    pViewer->notice = [pComforts](const std::string& text) { pComforts->ShowNotice(text, std::chrono::seconds(3)); };
}
