// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The replay's timeline on the overlay: drawn over the frame's foot only
// when it has text, filled as far as it is done, and a click on it (or a
// drag anywhere along it) read back as the same share of the whole.
#include <gtest/gtest.h>

#include <vector>

#include "platform/present.h"

namespace {

constexpr uint32_t kDone = 0xFFFFE070u;

std::vector<uint32_t> Drawn(const plat::Overlay& overlay) {
    std::vector<uint32_t> out(size_t(plat::kFrameWidth) * plat::kFrameHeight, plat::kBlack);
    plat::DrawOverlay(overlay, out.data(), plat::kFrameWidth);
    return out;
}

// The bar's row: where the timeline takes a click.
int BarRow(const plat::Overlay& overlay) {
    for (int y = plat::kFrameHeight - 1; y > 0; --y)
        if (plat::TimelineAt(overlay, plat::kFrameWidth / 2, y) >= 0) return y;
    return -1;
}

TEST(Timeline, ClicksAreReadAsTheShareOfTheWholeUnderThem) {
    plat::Overlay overlay;
    EXPECT_EQ(plat::TimelineAt(overlay, 320, 470), -1);  // none shown
    overlay.timeline = "01:00 / 04:00";
    const int y = BarRow(overlay);
    ASSERT_GT(y, plat::kFrameHeight * 3 / 4) << "not at the foot of the frame";
    EXPECT_EQ(plat::TimelineAt(overlay, 0, y), 0);
    EXPECT_EQ(plat::TimelineAt(overlay, plat::kFrameWidth - 1, y), plat::kTimelineWhole);
    const int32_t middle = plat::TimelineAt(overlay, 320, y);
    EXPECT_NEAR(middle, plat::kTimelineWhole / 2, plat::kTimelineWhole / 100);
    // Away from the bar a click is not its; a drag goes by the column alone.
    EXPECT_EQ(plat::TimelineAt(overlay, 320, 200), -1);
    EXPECT_EQ(plat::TimelineAt(overlay, 320, -1), middle);
    // Left to right the share only grows.
    for (int x = 1; x < plat::kFrameWidth; ++x)
        ASSERT_GE(plat::TimelineAt(overlay, x, y), plat::TimelineAt(overlay, x - 1, y)) << x;
}

TEST(Timeline, TheBarIsFilledAsFarAsItIsDone) {
    plat::Overlay overlay;
    EXPECT_EQ(Drawn(overlay), std::vector<uint32_t>(size_t(plat::kFrameWidth) * plat::kFrameHeight, plat::kBlack));
    overlay.timeline = "x";
    EXPECT_FALSE(overlay.Empty());
    // A row of the bar: filled in the middle when all is done.
    overlay.timelineDone = plat::kTimelineWhole;
    const std::vector<uint32_t> whole = Drawn(overlay);
    int y = plat::kFrameHeight - 1;
    while (y > 0 && whole[size_t(y) * plat::kFrameWidth + 320] != kDone) --y;
    ASSERT_GT(y, 0) << "no bar drawn";
    ASSERT_GE(plat::TimelineAt(overlay, 320, y), 0) << "the bar's row takes no click";
    for (const int32_t done : {0, plat::kTimelineWhole / 4, plat::kTimelineWhole}) {
        overlay.timelineDone = done;
        const std::vector<uint32_t> out = Drawn(overlay);
        int filled = 0;
        int32_t edge = -1;
        for (int x = 0; x < plat::kFrameWidth; ++x) {
            if (out[size_t(y) * plat::kFrameWidth + size_t(x)] != kDone) continue;
            ++filled;
            edge = x;
        }
        if (done == 0) {
            EXPECT_EQ(filled, 0);
            continue;
        }
        // Filled up to the column a click there would seek to.
        EXPECT_NEAR(plat::TimelineAt(overlay, edge, y), done, plat::kTimelineWhole / 200) << done;
    }
}

}  // namespace
