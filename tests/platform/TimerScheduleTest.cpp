// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Deadlines of timer events: absolute, so lateness never adds up.
#include <gtest/gtest.h>

#include "platform/timer_events.h"

namespace {

using plat::TickSchedule;
using std::chrono::milliseconds;

TEST(TickScheduleTest, LateTicksDoNotPushLaterDeadlinesBack) {
    const auto t0 = TickSchedule::Clock::now();
    TickSchedule s{t0, milliseconds(50)};
    EXPECT_EQ(s.Next(), t0 + milliseconds(50));
    // Each tick handled 30 ms late (wake-up delay plus the callback's work).
    for (int k = 1; k <= 100; ++k) {
        ASSERT_EQ(s.Next(), t0 + milliseconds(50) * k);
        s.Advance(s.Next() + milliseconds(30));
    }
    EXPECT_EQ(s.Next(), t0 + milliseconds(50) * 101);
}

TEST(TickScheduleTest, TicksHandledEarlyOrOnTimeKeepTheGrid) {
    const auto t0 = TickSchedule::Clock::now();
    TickSchedule s{t0, milliseconds(50)};
    s.Advance(t0 + milliseconds(50));
    s.Advance(t0 + milliseconds(90));  // before its deadline of 100
    EXPECT_EQ(s.Next(), t0 + milliseconds(150));
}

TEST(TickScheduleTest, FarBehindStartsCountingAgainFromNow) {
    const auto t0 = TickSchedule::Clock::now();
    TickSchedule s{t0, milliseconds(50)};
    const auto resumed = t0 + milliseconds(50) + std::chrono::seconds(30);
    s.Advance(resumed);
    // No burst of 600 catch-up ticks: the next one is a period after now.
    EXPECT_EQ(s.Next(), resumed + milliseconds(50));
}

}  // namespace
