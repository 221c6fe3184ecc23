// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ObjectMarks.h"

#include <algorithm>
#include <utility>

#include "pexaView.h"

namespace {

// The playfield's bottom (its columns are the view's kPlayfieldLeft and
// kPlayfieldRight, between the side panels, which are drawn over it).
constexpr int kPlayfieldBottom = 480;
// The pixel of the crosshair's picture that the game aims at (whichever of
// its pictures, 24 or 23 rows high, is drawn).
constexpr int kAimX = 12;
constexpr int kAimY = 12;

// A picture's id is its place in the view's table.
int PictureId(int CPexaView::*member) {
    for (int i = 0; i < CPexaView::kPictureCount; ++i)
        if (CPexaView::kPictures[i].member == member) return i;
    return -1;
}

}  // namespace

CObjectMarks::CObjectMarks(const MarkOptions& options)
    : show([](const std::vector<plat::Mark>& marks) { plat::Video().SetMarks(marks); }),
      m_options(options),
      m_nCrosshairId(options.bCrosshair ? PictureId(&CPexaView::m_imgTarget) : -1),
      m_nShotId(options.bShots ? PictureId(&CPexaView::m_imgMissile) : -1),
      m_nOverId(PictureId(&CPexaView::m_imgOver)) {}

void CObjectMarks::SetOptions(const MarkOptions& options) {
    m_options = options;
    m_nCrosshairId = options.bCrosshair ? PictureId(&CPexaView::m_imgTarget) : -1;
    m_nShotId = options.bShots ? PictureId(&CPexaView::m_imgMissile) : -1;
    m_frame.clear();
    if (!options.Any() && !m_shown.empty()) {
        m_shown.clear();
        if (show) show(m_shown);
    }
}

void CObjectMarks::OnDrawn(int nId, int x, int y, const RECT& rc) {
    if (nId == m_nOverId) m_bOver = true;
    if (nId < 0 || (nId != m_nCrosshairId && nId != m_nShotId)) return;
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    plat::Mark mark;
    if (nId == m_nCrosshairId) {
        // Round the pixel the game aims at.
        const int d = m_options.nCrosshairSize;
        mark = plat::Mark{plat::MarkShape::Ring, x + kAimX, y + kAimY, d, d, m_options.nCrosshairColour};
    } else {
        // Only the part of the shot that the panels leave to be seen.
        const int x0 = std::max(x, kPlayfieldLeft);
        const int x1 = std::min(x + w, kPlayfieldRight);
        const int y0 = std::max(y, 0);
        const int y1 = std::min(y + h, kPlayfieldBottom);
        if (x1 <= x0 || y1 <= y0) return;
        mark = plat::Mark{plat::MarkShape::Box, x0, y0, x1 - x0, y1 - y0, 0};
    }
    m_frame.push_back(mark);
}

void CObjectMarks::OnFlip() {
    // Once the game is over the shots can hit no one (and many are under
    // the GAME OVER picture): the outlines are for play.
    if (m_bOver)
        m_frame.erase(std::remove_if(m_frame.begin(), m_frame.end(),
                                     [](const plat::Mark& m) { return m.shape == plat::MarkShape::Box; }),
                      m_frame.end());
    m_bOver = false;
    if (m_frame != m_shown) {
        std::swap(m_frame, m_shown);
        if (show) show(m_shown);
    }
    m_frame.clear();
}
