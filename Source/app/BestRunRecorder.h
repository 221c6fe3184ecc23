// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Puts each game of a live run into the best runs when it ends at GAME
// OVER: with the replay the run is recorded into, the tick the game began
// on, the time the boss was destroyed at. A game under an optional rule, or
// one the recording marks as taken over from a replay, goes into the table
// of its own.
#pragma once

#include <ctime>
#include <functional>
#include <string>

class CSession;

class CBestRunRecorder {
public:
    // tablePath: the best runs' file; recordingPath: the run's recording
    // (read for its taken-over mark); replay: how the table names it (its
    // name in the replays folder, else its path); optionalRules: the run is
    // under an optional rule.
    CBestRunRecorder(std::string tablePath, std::string recordingPath, std::string replay, bool optionalRules);

    // After every tick the game ran.
    void AfterTick(const CSession& session);

    // The time a game ended (the clock, or a test's).
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    // Where a table that cannot be written is told (stderr by default).
    std::function<void(const std::string&)> warn;

private:
    std::string m_strTable;
    std::string m_strRecording;
    std::string m_strReplay;
    bool m_bOptionalRules;
    size_t m_nGamesSeen = 0;
    long m_nBossTicks = 0;  // the game in play: when its boss was destroyed
};
