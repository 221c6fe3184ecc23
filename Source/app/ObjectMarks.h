// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The marks over the presented frame for players who need help to see the
// game's objects: a ring around the crosshair and a double line around each
// enemy shot (the part of it between the side panels) while the game is
// played, where the frame draws them. They are gathered from the
// display's draws of the crosshair and shot pictures and handed to the
// platform just before each flip, so they belong to exactly the frame shown
// (a shot is drawn before it moves: the game's state after the tick is
// already a step ahead). Nothing of the game is changed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "display/CDD.h"
#include "platform/platform.h"

struct MarkOptions {
    bool bCrosshair = false;
    uint32_t nCrosshairColour = 0xFFFFFF;  // 0xRRGGBB
    int nCrosshairSize = 32;               // the ring's diameter, game pixels
    bool bShots = false;

    bool Any() const { return bCrosshair || bShots; }
};

class CObjectMarks final : public CDrawObserver {
public:
    explicit CObjectMarks(const MarkOptions& options);
    // Other marks from the next frame drawn on (the options menu); with none,
    // the marks shown go at once.
    void SetOptions(const MarkOptions& options);

    // Where each frame's marks go: the platform's video service unless
    // replaced. Called only when they differ from the last frame's.
    std::function<void(const std::vector<plat::Mark>&)> show;

    void OnDrawn(int nId, int x, int y, const RECT& rc) override;
    void OnFlip() override;

    // The marks handed over last.
    const std::vector<plat::Mark>& Shown() const { return m_shown; }

private:
    MarkOptions m_options;
    int m_nCrosshairId;
    int m_nShotId;
    int m_nOverId;  // the GAME OVER picture
    bool m_bOver = false;  // the frame being drawn shows it
    std::vector<plat::Mark> m_frame;  // the frame being drawn
    std::vector<plat::Mark> m_shown;
};
