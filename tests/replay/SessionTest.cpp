// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The --timedemo figures: kept in fixed buckets whatever the run's length,
// they stay within the buckets' width (0.1%, and 0.1 microsecond for the
// shortest times) of the exact figures. And sessions that each keep the
// seed and rules of their own run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <vector>

#include "config/RunConfig.h"
#include "replay/Session.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

double NearestRank(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    size_t rank = size_t(std::ceil(q * double(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

double ExactMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TEST(TickTimes, FiguresStayWithinTheBucketWidthOfTheExactOnes) {
    std::mt19937 rng(7);
    std::lognormal_distribution<double> typical(std::log(0.03), 0.4);
    std::uniform_real_distribution<double> spread(0.0, 25.0);
    struct Case {
        const char* what;
        std::vector<double> ms;
    };
    std::vector<Case> cases = {
        {"one tick", {0.031}},
        {"two ticks", {0.02, 0.05}},
        {"all the same", std::vector<double>(1001, 0.125)},
        {"zero and tiny times", {0.0, 0.0, 1e-9, 0.0005, 0.0007}},
        {"beyond the last bucket", {0.04, 250000.0, 0.05}},
    };
    Case lognormal{"typical ticks with a few slow ones", {}};
    for (int i = 0; i < 20000; ++i) lognormal.ms.push_back(i % 500 == 0 ? 20.0 + spread(rng) : typical(rng));
    cases.push_back(lognormal);
    Case uniform{"uniform", {}};
    for (int i = 0; i < 5001; ++i) uniform.ms.push_back(spread(rng));
    cases.push_back(uniform);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTickTimes times;
        for (double ms : c.ms) times.Add(ms);
        EXPECT_EQ(times.Count(), c.ms.size());
        EXPECT_EQ(times.Max(), *std::max_element(c.ms.begin(), c.ms.end()));
        auto near = [](double got, double want) {
            return std::fabs(got - want) <= 0.001 * std::fabs(want) + 1e-4;
        };
        const double median = ExactMedian(c.ms);
        EXPECT_TRUE(near(times.Median(), median)) << times.Median() << " vs " << median;
        for (double q : {0.5, 0.9, 0.99, 1.0}) {
            const double want = NearestRank(c.ms, q);
            EXPECT_TRUE(near(times.Percentile(q), want)) << q << ": " << times.Percentile(q) << " vs " << want;
        }
    }
    CTickTimes none;
    EXPECT_EQ(none.Median(), 0.0);
    EXPECT_EQ(none.Percentile(0.99), 0.0);
    EXPECT_EQ(none.Max(), 0.0);
}

// Two runs open at once in one process, one playing a demo, one live with
// the player's rules: the demo's seed and rules become its run's (whatever
// the settings asked for), and each recording names its own run's.
TEST(Sessions, EachKeepsTheSeedAndRulesOfItsRun) {
    ScratchDir dir("sessions");
    std::ofstream(dir.File("rules.demo")) << "pexa-demo 1\nseed 8\noption respawn_keeps_lives\n";
    struct Run {
        const char* what;
        RunConfig config;
        CSession session;
        uint32_t seed;       // the run's seed once open
        GameRules rules;     // and its rules
        std::string header;  // what its recording begins with
    };
    Run runs[2];
    runs[0].what = "the demo's";
    runs[0].config.nSeed = 1234;
    runs[0].config.rules.bRestart = 1;
    runs[0].config.strDemo = dir.File("rules.demo");
    runs[0].config.strRecord = dir.File("again.demo");
    runs[0].seed = 8;
    runs[0].rules.bRespawnKeepsLives = 1;
    runs[0].header = "pexa-demo 1\nseed 8\noption respawn_keeps_lives\n";
    runs[1].what = "the live game's";
    runs[1].config.nSeed = 42;
    runs[1].config.rules.bRestart = 1;
    runs[1].config.strRecord = dir.File("live.demo");
    runs[1].seed = 42;
    runs[1].rules.bRestart = 1;
    runs[1].header = "pexa-demo 1\nseed 42\noption restart\n";

    std::string error;
    for (Run& run : runs) ASSERT_TRUE(run.session.Open(&run.config, &error)) << run.what << ": " << error;
    for (Run& run : runs) run.session.Begin();
    for (Run& run : runs) {
        SCOPED_TRACE(run.what);
        EXPECT_EQ(run.config.nSeed, run.seed);
        EXPECT_EQ(run.config.rules, run.rules);
        ASSERT_TRUE(run.session.Close(&error)) << error;
        EXPECT_EQ(ReadText(run.config.strRecord), run.header);
    }
}

}  // namespace
