// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BestRunRecorder.h"

#include <cstdio>
#include <utility>

#include "GameRules.h"
#include "replay/BestRuns.h"
#include "replay/Session.h"

CBestRunRecorder::CBestRunRecorder(std::string tablePath, std::string recordingPath, std::string replay,
                                   bool optionalRules)
    : m_strTable(std::move(tablePath)),
      m_strRecording(std::move(recordingPath)),
      m_strReplay(std::move(replay)),
      m_bOptionalRules(optionalRules) {}

void CBestRunRecorder::AfterTick(const CSession& session) {
    const std::vector<GameSummary>& played = session.Games();
    // A replay watched is nobody's run: its games never enter the tables.
    if (session.Watching()) {
        m_nGamesSeen = played.size();
        m_nBossTicks = 0;
        return;
    }
    // Watching began a new count of games; a take-over a new recording (in
    // the same folder), under the replay's rules.
    if (played.size() < m_nGamesSeen) m_nGamesSeen = 0;
    if (const std::string& now = session.RecordPath(); !now.empty() && now != m_strRecording) {
        const size_t slash = m_strRecording.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "" : m_strRecording.substr(0, slash + 1);
        m_strReplay = !folder.empty() && now.compare(0, folder.size(), folder) == 0 &&
                              m_strReplay.find('/') == std::string::npos
                          ? now.substr(folder.size())
                          : now;
        m_strRecording = now;
        m_bOptionalRules = !GameRuleNames(session.Rules()).empty();
    }
    if (const GameSummary* game = session.GameInPlay(); game && game->bossDestroyed && m_nBossTicks == 0)
        m_nBossTicks = game->ticks;
    const std::vector<GameSummary>& games = session.Games();
    for (; m_nGamesSeen < games.size(); ++m_nGamesSeen) {
        const GameSummary& g = games[m_nGamesSeen];
        // The boss may go in the tick that ends the game.
        const long bossTicks = g.bossDestroyed ? (m_nBossTicks > 0 ? m_nBossTicks : g.ticks) : 0;
        m_nBossTicks = 0;
        if (!g.over || m_strTable.empty()) continue;
        // A game that began at or before the tick the recording was taken
        // over at was not played from its first tick.
        const long takenOver = TakenOverTick(m_strRecording);
        const bool other = m_bOptionalRules || (takenOver >= 0 && (takenOver == 0 || g.firstTick <= takenOver));
        int damaged = 0;
        std::string why;
        BestRunTables tables = LoadBestRuns(m_strTable, &damaged, &why);
        const BestRun run{m_strReplay, g.firstTick, BestRunDate(now()), g.ticks, bossTicks};
        if (AddBestRun(&tables, run, other) < 0) continue;
        std::string error;
        if (!SaveBestRuns(m_strTable, tables, &error)) {
            if (warn) warn(error);
            else std::fprintf(stderr, "%s\n", error.c_str());
        }
    }
}
