// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer of a replay watched in a window: the timeline over the frame
// (the time and the total), and the keys and clicks that work it, all
// outside the game, which plays the demo's input and never sees them.
//   Space         pause / go on          .        one tick (paused, or in P's pause)
//   Left, Right   5 s back / on (Shift: 30 s)     Home, End  start, end
//   [ ]           slower / faster (0.25x to 16x; sound only at 1x)
//   T             take over: the game is the player's from this tick
//   Esc           end (a replay watched from the menu: back to a new game)
// A click or a drag on the timeline goes there. At the replay's end the
// last frame stays until Esc.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

class CComforts;
class CPexaView;
class CSession;

class CReplayViewer {
public:
    static constexpr int kSpeeds = 7;
    // The speeds in quarters: 0.25x, 0.5x, 1x, 2x, 4x, 8x, 16x.
    static constexpr int kSpeedQuarters[kSpeeds] = {1, 2, 4, 8, 16, 32, 64};
    static constexpr int kNormalSpeed = 2;
    static constexpr long kTicksPerSecond = 20;
    static constexpr long kShortSeek = 5 * kTicksPerSecond;
    static constexpr long kLongSeek = 30 * kTicksPerSecond;

    explicit CReplayViewer(CSession* pSession);

    // Where the effects go (each may be left empty): the overlay's timeline
    // changed (Decorate gives it), the sound is muted (speeds other than 1x)
    // or as the player set it, paused or going on, the pointer is free for
    // the timeline, the window is to close, a message for the player.
    std::function<void()> changed;
    std::function<void(bool muted)> mute;
    std::function<void(bool paused)> pauseSound;
    std::function<void(bool free)> freePointer;
    std::function<void()> close;
    std::function<void(const std::string& text)> notice;

    // A demo is being watched.
    bool Active() const;
    bool Paused() const { return m_bPaused; }
    int Speed() const { return m_nSpeed; }  // index into kSpeedQuarters

    // A key pressed (the key code, kModShift ...); true when it was the
    // viewer's.
    bool OnKeyDown(uint8_t code, LPARAM mods);
    // The free pointer moved (buttons: those held) or clicked at frame
    // pixel (x, y); true when it was the viewer's.
    bool OnPointer(UINT message, int32_t x, int32_t y, WPARAM buttons);
    // Before a tick reaches the game: false when the game is not to have it
    // (paused, at the end, or between two ticks at a slow speed); at a fast
    // speed the extra ticks are played here first.
    bool OnTick(CPexaView* pView);
    // The game does not get ticks for now (the menu or the pause): the
    // pointer is the comforts' meanwhile.
    void OnHeld();
    // After a tick: the time shown goes on.
    void AfterTick();

    // Goes to a tick of the replay (exactly), and the other moves the keys make.
    void SeekTo(long nTick);
    void SetPaused(bool paused);
    void Step();
    void SetSpeed(int index);
    bool TakeOver();
    // Leaves a replay watched from the menu for a new game of the player's
    // own; false when it was not watched from a game.
    bool BackToPlay();
    // Starts watching the replay at strPath from the game in play (the
    // options menu's Watch), at tick nStart.
    bool Watch(const std::string& strPath, long nStart, std::string* error);

    // The overlay with the timeline, when watching.
    plat::Overlay Decorate(plat::Overlay overlay) const;
    // "01:23 / 05:00" and the state.
    std::string TimelineText() const;
    static std::string Clock(long nTicks);

private:
    CPexaView* View() const;
    void Changed();
    // No longer watching (taken over, or back to a game): normal speed, no
    // pause, the pointer the game's again, no timeline shown.
    void HandOverToPlayer();

    CSession* m_pSession;
    CPexaView* m_pView = nullptr;
    bool m_bPaused = false;
    int m_nSpeed = kNormalSpeed;
    int m_nCredit = 0;  // quarter ticks due
    bool m_bDragging = false;
    bool m_bPointerFree = false;
    bool m_bMuted = false;
    bool m_bSoundPaused = false;
    bool m_bHeld = false;  // the comforts hold the game (their pause)
    plat::Overlay m_shown;
};

// The viewer's timeline on the comforts' overlay (both through the
// platform's video), its sound and pointer on the platform, its end by
// closing the main window.
void ConnectViewer(CReplayViewer* pViewer, CComforts* pComforts);
