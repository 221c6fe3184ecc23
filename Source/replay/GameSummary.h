// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of each game of a run, counted from the game's state after
// every tick (where the trace looks at it), never by asking the game:
// the time survived, the enemies destroyed by type, the boss, the shots of
// each weapon and the enemies they hit, the items taken, the bombs and the
// lives lost.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CPexaView;

// What the counting needs of one tick's state (all of it in the trace).
struct SummaryState {
    struct Enemy {
        bool present = false;
        int type = 0, age = 0, hp = 0, drop = 0;
    };
    struct Item {
        bool present = false;
        int kind = 0, y = 0;
    };
    bool title = true, over = false;
    int lives = 0, hit = 0;
    std::array<int, 3> rounds{};  // each gun's spare rounds plus its magazine
    int bombs = 0;
    std::vector<Enemy> enemies;   // by slot
    std::vector<Item> items;      // by slot
    std::vector<int> blastFrame;  // by slot; -1: no enemy explosion
};

SummaryState StateOfView(const CPexaView& view);

struct GameSummary {
    long firstTick = 0;  // the run's tick on which the game began (1-based)
    long ticks = 0;      // ticks played until the game was over (or the run ended)
    bool over = false;   // the game ended with GAME OVER
    bool bossDestroyed = false;
    std::map<int, int> destroyed;  // enemy type -> count
    std::array<int, 4> shots{};    // guns 0..2: bullets; 3: bombs thrown
    std::array<int, 4> hits{};     // enemies damaged, once for each shot
    std::map<int, int> items;      // item kind -> count taken
    int livesLost = 0;

    int BombsUsed() const { return shots[3]; }
    // One line of JSON, keys in a fixed order.
    std::string Json() const;
    // Lines for people, each ending in LF.
    std::string Text() const;
    bool operator==(const GameSummary&) const = default;
};

// Reads what Json() writes (and the same object with any spacing); false
// with a reason otherwise.
bool ParseSummaryJson(const std::string& text, GameSummary* summary, std::string* why);
// "[...]" of several summaries.
bool ParseSummaryListJson(const std::string& text, std::vector<GameSummary>* summaries, std::string* why);
std::string SummaryListJson(const std::vector<GameSummary>& summaries);
// The first figure that differs, as "game N: name: want X, got Y", or "".
std::string FirstSummaryDifference(const std::vector<GameSummary>& want, const std::vector<GameSummary>& got);

// Fed the state after every tick; a game begins on the first tick in play
// (neither the title nor GAME OVER) and ends when GAME OVER or the title
// comes, or with the run.
class CSummaryCounter {
public:
    // The state after tick nTick; returns the game that ended in it, if any.
    std::optional<GameSummary> Observe(long nTick, const SummaryState& state);
    // The game still in play at the run's end, if any (ended here).
    std::optional<GameSummary> Finish();
    const std::vector<GameSummary>& Games() const { return m_games; }
    // The game in play so far, or null.
    const GameSummary* GameInPlay() const { return m_game ? &*m_game : nullptr; }

private:
    void Count(const SummaryState& prev, const SummaryState& cur);
    bool m_bHavePrev = false;
    SummaryState m_prev;
    std::optional<GameSummary> m_game;
    std::vector<GameSummary> m_games;
};
