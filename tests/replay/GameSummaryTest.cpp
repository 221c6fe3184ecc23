// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The summary of each game of a replay: its figures against a count made
// here from the demo's recorded trace, --info --json and --verify on the
// real program, and the summary lines --record writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "replay/GameSummary.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"
#include "support/TraceDump.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(PEXA_SOURCE_DIR) / "tests" / "replay" / "golden";

// --- reading a trace line --------------------------------------------------

// The integer after "key":
long Field(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) ADD_FAILURE() << "no " << key << " in " << line.substr(0, 80);
    return at == std::string::npos ? 0 : std::strtol(line.c_str() + at + key.size() + 3, nullptr, 10);
}

// The integers of a flat list after "key":
std::vector<long> Flat(const std::string& line, const std::string& key) {
    std::vector<long> out;
    size_t pos = line.find("\"" + key + "\":[");
    if (pos == std::string::npos) return out;
    pos += key.size() + 4;
    while (pos < line.size() && line[pos] != ']') {
        char* end = nullptr;
        out.push_back(std::strtol(line.c_str() + pos, &end, 10));
        pos = size_t(end - line.c_str());
        if (line[pos] == ',') ++pos;
    }
    return out;
}

// The slot lists after "key": each [slot, ...], keyed by its slot.
std::map<long, std::vector<long>> Slots(const std::string& line, const std::string& key) {
    std::map<long, std::vector<long>> out;
    size_t pos = line.find("\"" + key + "\":[");
    if (pos == std::string::npos) return out;
    pos += key.size() + 4;
    while (pos < line.size() && line[pos] == '[') {
        const size_t close = line.find(']', pos);
        const std::vector<long> v = Flat("\"x\":" + line.substr(pos, close - pos + 1), "x");
        if (!v.empty()) out[v[0]] = std::vector<long>(v.begin() + 1, v.end());
        pos = close + 1;
        if (line[pos] == ',') ++pos;
    }
    return out;
}

// One tick of the trace as the count here sees it.
struct Tick {
    bool title, over;
    std::vector<long> player;  // x y lives weapon tx ty pose damage hit trigger a0 m0 a1 m1 a2 m2 bombs
    std::map<long, std::vector<long>> enemies, items, eblasts, splinters;
};

Tick ReadTick(const std::string& line) {
    return {Field(line, "title") != 0, Field(line, "over") != 0, Flat(line, "player"), Slots(line, "enemies"),
            Slots(line, "items"), Slots(line, "eblasts"), Slots(line, "splinters")};
}

// The games of a trace, counted from its lines: a game runs from the first
// tick in play to the tick GAME OVER or the title comes (or the trace ends).
// Kills are the explosions in their first frame; a gun's shots are the
// rounds gone beyond what its items brought, and its hits the splinters of
// a hit that the shot left; a bomb's hits the enemies it took hit points
// from; items taken are those gone without falling out.
std::vector<GameSummary> CountFromTrace(const std::vector<std::string>& lines) {
    std::vector<GameSummary> games;
    bool playing = false;
    Tick prev{};
    for (size_t i = 0; i < lines.size(); ++i) {
        const Tick t = ReadTick(lines[i]);
        const bool inPlay = !t.title && !t.over;
        if (!playing && inPlay) {
            games.emplace_back();
            games.back().firstTick = long(i) + 1;
            games.back().ticks = 1;
            playing = true;
            prev = t;
            continue;
        }
        if (!playing) {
            prev = t;
            continue;
        }
        GameSummary& g = games.back();
        g.ticks += 1;
        std::map<long, bool> killed;
        for (const auto& [k, b] : t.eblasts)
            if (b[2] == 1 && prev.enemies.count(k)) {
                killed[k] = true;
                g.destroyed[int(prev.enemies.at(k)[0])] += 1;
                if (prev.enemies.at(k)[0] == 40) g.bossDestroyed = true;
            }
        std::map<int, int> taken;
        for (const auto& [k, item] : prev.items) {
            const bool replaced = killed.count(k) && prev.enemies.at(k)[9] != 999;
            if (!replaced && !t.items.count(k) && item[2] + 2 < 480) taken[int(item[0])] += 1;
        }
        for (const auto& [k, _] : killed)
            if (prev.enemies.at(k)[9] != 999 && !t.items.count(k)) taken[int(prev.enemies.at(k)[9])] += 1;
        for (const auto& [kind, n] : taken) g.items[kind] += n;
        const std::vector<long>& a = prev.player;
        const std::vector<long>& b = t.player;
        const int gunShots[3] = {int(taken[0] * 18 - ((b[10] + b[11]) - (a[10] + a[11]))),
                                 int(taken[1] * 8 - ((b[12] + b[13]) - (a[12] + a[13]))),
                                 int(taken[2] * 30 - ((b[14] + b[15]) - (a[14] + a[15])))};
        for (int w = 0; w < 3; ++w) {
            if (gunShots[w] <= 0) continue;
            g.shots[w] += gunShots[w];
            g.hits[w] += int(std::count_if(t.splinters.begin(), t.splinters.end(),
                                           [](const auto& s) { return s.second[0] == 1; }));
        }
        const int bombs = int(taken[3] - (b[16] - a[16]));
        if (bombs > 0) {
            g.shots[3] += bombs;
            for (const auto& [k, e] : prev.enemies) {
                const bool weaker = t.enemies.count(k) && t.enemies.at(k)[0] == e[0] && t.enemies.at(k)[2] < e[2];
                if (killed.count(k) || weaker) g.hits[3] += 1;
            }
        }
        if (a[8] == 0 && b[8] == 1) g.livesLost += 1;
        if (!inPlay) {
            g.over = t.over;
            playing = false;
        }
        prev = t;
    }
    return games;
}

std::vector<std::string> GoldenTrace(const std::string& name) {
    return Lines(ReadGzipText((kGolden / (name + ".trace.jsonl.gz")).string()));
}

std::string DemoPath(const std::string& name) { return (kGolden / (name + ".demo")).string(); }

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What each demo is known to hold, beside the count.
struct Case {
    std::string name;
    size_t games;
    bool boss;
    int livesLost;
    bool anyShot;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"idle", 1, false, 2, false},        {"enter_escape", 1, false, 0, false},
    {"quit_play", 1, false, 1, true},    {"weapon0", 1, false, 0, true},
    {"weapon1", 1, false, 0, true},      {"weapon2", 1, false, 0, true},
    {"bombs", 1, false, 1, true},        {"boss", 1, true, 0, true},
    {"lastlife", 1, false, 3, true},
};

class Summary : public ::testing::TestWithParam<Case> {};

TEST_P(Summary, InfoGivesTheFiguresCountedFromTheTrace) {
    const Case& c = GetParam();
    const std::vector<std::string> trace = GoldenTrace(c.name);
    ASSERT_FALSE(trace.empty());
    const std::vector<GameSummary> want = CountFromTrace(trace);
    ASSERT_EQ(want.size(), c.games);
    EXPECT_EQ(want[0].bossDestroyed, c.boss);
    EXPECT_EQ(want[0].livesLost, c.livesLost);
    int shots = 0;
    for (int s : want[0].shots) shots += s;
    EXPECT_EQ(shots > 0, c.anyShot);

    ScratchDir dir("summary-" + c.name);
    const ProgramResult r = RunPexa({"--info", DemoPath(c.name), "--json", "--data", PEXA_TEST_DATA_DIR}, dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<GameSummary> got;
    std::string why;
    ASSERT_TRUE(ParseSummaryListJson(r.out, &got, &why)) << why << "\n" << r.out;
    EXPECT_EQ(FirstSummaryDifference(want, got), "");
    EXPECT_NE(r.out.find("\"ticks\":" + std::to_string(trace.size()) + ","), std::string::npos) << r.out;

    // The text form names the same length.
    const ProgramResult text = RunPexa({"--info", DemoPath(c.name), "--data", PEXA_TEST_DATA_DIR}, dir.Path());
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("length: " + std::to_string(trace.size()) + " ticks"), std::string::npos) << text.out;
}

// --verify: the true claim passes, a changed figure does not.
TEST_P(Summary, VerifyAcceptsTheTrueSummaryAndRefusesAChangedOne) {
    const Case& c = GetParam();
    const std::vector<GameSummary> truth = CountFromTrace(GoldenTrace(c.name));
    ScratchDir dir("verify-" + c.name);
    WriteFile(dir.File("true.json"), SummaryListJson(truth));
    ProgramResult r = RunPexa({"--verify", DemoPath(c.name), "--expect", dir.File("true.json"), "--data",
                               PEXA_TEST_DATA_DIR},
                              dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;

    std::vector<GameSummary> claim = truth;
    claim[0].livesLost += 1;
    WriteFile(dir.File("claim.json"), SummaryListJson(claim));
    r = RunPexa({"--verify", DemoPath(c.name), "--expect", dir.File("claim.json"), "--data", PEXA_TEST_DATA_DIR},
                dir.Path());
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("lives_lost"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Golden, Summary, ::testing::ValuesIn(kCases), [](const auto& info) { return info.param.name; });

// Every golden demo is in the table.
TEST(Summary, TableHoldsEveryGoldenDemo) {
    size_t demos = 0;
    for (const auto& entry : fs::directory_iterator(kGolden)) demos += entry.path().extension() == ".demo";
    EXPECT_EQ(demos, std::size(kCases));
}

// One input line changed (the first press of the fire button, which throws
// a bomb, taken away) changes the summary; a bad line is a bad replay.
TEST(Summary, VerifyRefusesAChangedInputLine) {
    const std::vector<GameSummary> truth = CountFromTrace(GoldenTrace("bombs"));
    ASSERT_GT(truth[0].shots[3], 1);
    ScratchDir dir("verify-changed");
    WriteFile(dir.File("true.json"), SummaryListJson(truth));
    std::vector<std::string> lines = Lines(ReadText(DemoPath("bombs")));
    // The first tick line that holds the left button lets go of it.
    int held = 0;
    bool changed = false;
    for (std::string& line : lines) {
        if (line.empty() || (!std::isdigit(static_cast<unsigned char>(line[0])) && line[0] != '-')) continue;
        std::vector<std::string> f;
        size_t pos = 0;
        while (pos <= line.size()) {
            const size_t sp = std::min(line.find(' ', pos), line.size());
            f.push_back(line.substr(pos, sp - pos));
            pos = sp + 1;
        }
        if (f.size() < 3 || (std::atoi(f[2].c_str()) & 1) == 0 || ++held != 1) continue;
        f[2] = std::to_string(std::atoi(f[2].c_str()) & ~1);
        line.clear();
        for (size_t i = 0; i < f.size(); ++i) line += (i ? " " : "") + f[i];
        changed = true;
        break;
    }
    ASSERT_TRUE(changed);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    WriteFile(dir.File("changed.demo"), text);
    ProgramResult r = RunPexa({"--verify", dir.File("changed.demo"), "--expect", dir.File("true.json"), "--data",
                               PEXA_TEST_DATA_DIR},
                              dir.Path());
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("game 1: "), std::string::npos) << r.err;

    WriteFile(dir.File("bad.demo"), "pexa-demo 1\nseed 1\n0 0 0\nnot a tick\n");
    r = RunPexa({"--verify", dir.File("bad.demo"), "--data", PEXA_TEST_DATA_DIR}, dir.Path());
    EXPECT_EQ(r.status, 2) << r.err;
    r = RunPexa({"--verify", dir.File("missing.demo"), "--data", PEXA_TEST_DATA_DIR}, dir.Path());
    EXPECT_EQ(r.status, 2) << r.err;
    r = RunPexa({"--verify", dir.File("changed.demo"), "--data", PEXA_TEST_DATA_DIR}, dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    // A game that cannot start (no pictures), and a claim that is no summary.
    fs::create_directory(dir.File("nodata"));
    r = RunPexa({"--verify", dir.File("changed.demo"), "--data", dir.File("nodata")}, dir.Path());
    EXPECT_EQ(r.status, 1) << r.err;
    WriteFile(dir.File("broken.json"), "{\"first_tick\":1}");
    r = RunPexa({"--verify", dir.File("changed.demo"), "--expect", dir.File("broken.json"), "--data",
                 PEXA_TEST_DATA_DIR},
                dir.Path());
    EXPECT_EQ(r.status, 2) << r.err;
}

// --record ends each game with its summary as comment lines; the recording
// still replays to the same trace and --info does not read those lines.
TEST(Summary, RecordingsEndEachGameWithItsSummary) {
    ScratchDir dir("summary-record");
    ProgramResult r = RunPexa({"--headless", "--demo", DemoPath("lastlife"), "--record", dir.File("rec.demo"),
                               "--trace", dir.File("a.jsonl"), "--data", PEXA_TEST_DATA_DIR},
                              dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<GameSummary> truth = CountFromTrace(GoldenTrace("lastlife"));
    const std::vector<std::string> rec = Lines(ReadText(dir.File("rec.demo")));
    std::vector<std::string> summaries;
    size_t ticksBefore = 0, tickLines = 0;
    for (const std::string& line : rec) {
        if (line.rfind("# summary ", 0) == 0) {
            summaries.push_back(line.substr(10));
            ticksBefore = tickLines;
        } else if (!line.empty() && line[0] != '#' && line.rfind("pexa-demo", 0) != 0 && line.rfind("seed", 0) != 0) {
            ++tickLines;
        }
    }
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(long(ticksBefore), truth[0].firstTick + truth[0].ticks - 1);  // right after the game's last tick
    GameSummary got;
    std::string why;
    ASSERT_TRUE(ParseSummaryJson(summaries[0], &got, &why)) << why;
    EXPECT_EQ(FirstSummaryDifference(truth, {got}), "");

    r = RunPexa({"--headless", "--demo", dir.File("rec.demo"), "--trace", dir.File("b.jsonl"), "--data",
                 PEXA_TEST_DATA_DIR},
                dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FirstDifference(Lines(ReadText(dir.File("a.jsonl"))), Lines(ReadText(dir.File("b.jsonl")))), "");

    // A claim written into the file changes nothing of what --info finds.
    std::string text = ReadText(dir.File("rec.demo"));
    const size_t at = text.find("\"lives_lost\":");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, "\"lives_lost\":9");
    WriteFile(dir.File("rec.demo"), text);
    r = RunPexa({"--info", dir.File("rec.demo"), "--json", "--data", PEXA_TEST_DATA_DIR}, dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<GameSummary> info;
    ASSERT_TRUE(ParseSummaryListJson(r.out, &info, &why)) << why;
    EXPECT_EQ(FirstSummaryDifference(truth, info), "");
}

}  // namespace

namespace {

// With the restart rule a replay holds several games: one summary each,
// every one as the count from the run's own trace finds it.
TEST(Summary, EachGameOfARestartedRunHasItsOwn) {
    ScratchDir dir("summary-restart");
    std::string demo = "pexa-demo 1\nseed 1\noption restart\n0 0 0 1c\n";
    for (int i = 0; i < 400; ++i) demo += "0 0 0\n";
    demo += "0 0 0 1c\n";
    for (int i = 0; i < 400; ++i) demo += "0 0 0\n";
    WriteFile(dir.File("two.demo"), demo);
    ProgramResult r = RunPexa({"--headless", "--demo", dir.File("two.demo"), "--trace", dir.File("two.jsonl"),
                               "--record", dir.File("rec.demo"), "--data", PEXA_TEST_DATA_DIR},
                              dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<GameSummary> want = CountFromTrace(Lines(ReadText(dir.File("two.jsonl"))));
    ASSERT_EQ(want.size(), 2u);
    EXPECT_TRUE(want[0].over);
    EXPECT_TRUE(want[1].over);
    EXPECT_GT(want[1].firstTick, want[0].firstTick + want[0].ticks);

    r = RunPexa({"--info", dir.File("two.demo"), "--json", "--data", PEXA_TEST_DATA_DIR}, dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"options\":[\"restart\"]"), std::string::npos) << r.out;
    std::vector<GameSummary> got;
    std::string why;
    ASSERT_TRUE(ParseSummaryListJson(r.out, &got, &why)) << why;
    EXPECT_EQ(FirstSummaryDifference(want, got), "");

    // The recording: a summary after each game's last tick.
    size_t summaries = 0;
    for (const std::string& line : Lines(ReadText(dir.File("rec.demo")))) summaries += line.rfind("# summary ", 0) == 0;
    EXPECT_EQ(summaries, 2u);
}

}  // namespace
