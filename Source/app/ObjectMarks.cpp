// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ObjectMarks.h"

#include <utility>

#include "pexaView.h"

namespace {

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
      m_nShotId(options.bShots ? PictureId(&CPexaView::m_imgMissile) : -1) {}

void CObjectMarks::OnDrawn(int nId, int x, int y, const RECT& rc) {
    if (nId < 0 || (nId != m_nCrosshairId && nId != m_nShotId)) return;
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    plat::Mark mark;
    if (nId == m_nCrosshairId) {
        // Centred on the crosshair's picture, where its hits are aimed.
        const int d = m_options.nCrosshairSize;
        mark = plat::Mark{plat::MarkShape::Ring, x + w / 2 - d / 2, y + h / 2 - d / 2, d, d, m_options.nCrosshairColour};
    } else {
        mark = plat::Mark{plat::MarkShape::Box, x, y, w, h, 0};
    }
    m_frame.push_back(mark);
}

void CObjectMarks::OnFlip() {
    if (m_frame != m_shown) {
        std::swap(m_frame, m_shown);
        if (show) show(m_shown);
    }
    m_frame.clear();
}
