// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What one run of the program does around the game: the demo that feeds the
// input (and brings its seed and rules), the trace and the recording written
// after each tick, the tick limit and the timing of --timedemo.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "replay/Demo.h"
#include "replay/GameState.h"
#include "replay/GameSummary.h"
#include "sound/CSound.h"
#include "replay/DemoInput.h"
#include "config/RunConfig.h"

class CPexaView;

// Hears of every tick once the session has handled it (its frame shown, its
// sounds started); false ends the run.
class CTickObserver {
public:
    virtual ~CTickObserver() = default;
    virtual bool OnTickDone(long nTick) = 0;
};

// Tick times for --timedemo in a fixed number of buckets, each 0.1% wide, so
// that the figures of a run of any length take the same memory.
class CTickTimes {
public:
    CTickTimes();
    void Add(double ms);
    size_t Count() const { return m_nCount; }
    double Max() const { return m_nCount ? m_dMax : 0.0; }
    // The nearest-rank percentile (0 < q <= 1) and the median.
    double Percentile(double q) const;
    double Median() const;

private:
    double ValueAtRank(size_t rank) const;  // rank 1 .. Count()
    std::vector<uint64_t> m_buckets;
    size_t m_nCount = 0;
    double m_dMin = 0.0;
    double m_dMax = 0.0;
};

// One run's demo, trace, recording, tick limit and timing, driven by the
// application around each WM_GAME_TICK the view handles.
class CSession : private CSoundObserver {
public:
    CSession();
    ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // Opens the demo (reading its header and first tick) and opens (or
    // creates) the trace and recording files without emptying them; false
    // with a message when one cannot be read or made. A demo's seed and rules
    // become the run's (*pConfig's): it plays as it was recorded, whatever
    // the player's settings say. The recording names the seed and rules of
    // *pConfig as they are then.
    bool Open(RunConfig* pConfig, std::string* error);
    // Once the start-up has succeeded (at the latest at the first tick): the
    // trace and the recording lose what they held and are written from here
    // on. A run that never begins leaves an existing file as it was and
    // removes one that Open made.
    void Begin();
    // Once the platform's services are installed, before the game starts:
    // puts the demo's (and the recording's) devices where the game's input
    // devices are made.
    void InstallInput();

    // Around one tick of the view. After a tick the demo's next tick line is
    // read; at the demo's end its length becomes the tick limit (without
    // --frames).
    void BeforeTick(CPexaView* pView);
    void AfterTick(CPexaView* pView);

    // Once the run has as many ticks as it should (--frames, else the demo's
    // length), or a signal asked it to end, later ticks are not handled and
    // the main window is closed.
    bool LimitReached() const {
        return plat::PendingSignal() != 0 || (m_nLimit >= 0 && m_nTicks >= m_nLimit);
    }
    void RequestEnd();

    // Hears of the sounds played, for the trace: the game view's sounds are
    // given to it.
    CSoundObserver* SoundObserver() { return this; }
    // Told of each tick after the trace and the recording (null: none).
    void SetTickObserver(CTickObserver* pObserver) { m_pTickObserver = pObserver; }

    // Flushes and closes the files (after Begin; else as Begin says). False
    // with a message when a file could not be written completely.
    bool Close(std::string* error);

    long Ticks() const { return m_nTicks; }

    // The viewer, for a run in a window (before InstallInput): the game's
    // devices can be handed the demo's input or the live input at any tick.
    // A demo is then watched, not just played: it is measured once when it
    // is opened (its tick lines counted), its ticks are kept as they are read
    // and the game's state every kSnapshotTicks ticks, so that the run can
    // go to any tick of it (SeekTo) and the player can take it over
    // (TakeOver); its end does not end the run. A game taken over is
    // recorded into strReplayDir.
    static constexpr long kSnapshotTicks = 100;
    void EnableViewer(std::string strReplayDir);
    // A demo is being watched (not taken over).
    bool Watching() const { return m_bWatch && !m_bTakenOver; }
    // The tick lines the demo held when it was opened.
    long DemoLength() const { return m_nDemoLength; }
    // Every tick of the watched demo has been played.
    bool AtDemoEnd() const;
    // Puts the game where the demo's tick nTick (0: before the first) left
    // it, exactly, by the nearest kept state before it and the ticks from
    // there played without a frame drawn or a sound heard; that last tick is
    // drawn. The music goes on at its place. nTick is taken into [0, the
    // demo's length]. The trace gets no lines for these ticks.
    void SeekTo(CPexaView* pView, long nTick);
    // The sounds the last tick of a seek played.
    const std::vector<std::string>& SeekSounds() const { return m_sounds; }
    // One more tick of the demo at once, drawn or not (a faster speed).
    void RunTick(CPexaView* pView, bool bDraw);
    // The player takes over at the tick reached: from the next tick the game
    // reads the live input, and a new replay in the replays folder holds the
    // demo's ticks so far, then what the player does. Its header is followed
    // by the line "# taken_over N FILE" (N: the tick it was taken over
    // after; FILE: the demo's file name). False with a message when the
    // replay cannot be made.
    bool TakeOver(CPexaView* pView, std::string* error);
    // The replay a take-over writes; empty before one.
    const std::string& TakeOverPath() const { return m_strTakeOver; }
    // Leaves the game being played (its recording is finished and closed)
    // and watches the demo at strPath from its first tick, in the same view:
    // the game as at the start, with the demo's seed and rules. False with a
    // message (and the run as it was) when it cannot be read.
    bool StartWatching(CPexaView* pView, const std::string& strPath, std::string* error);
    // A replay watched from a game in play (StartWatching) can be left for a
    // new game: the game as at the run's start, with the run's own seed and
    // rules, under the live input, recorded into a new replay in the replays
    // folder (none when the run recorded nothing). False when the replay
    // was not watched from a game, or with a message when the new replay
    // cannot be made (the game is then played unrecorded).
    bool CanGoBackToPlay() const { return Watching() && m_bWatchedFromPlay; }
    bool BackToPlay(CPexaView* pView, std::string* error);
    // The summary of each game of the run so far; after Close, of all of them
    // (the one still in play at the end included).
    const std::vector<GameSummary>& Games() const { return m_summary.Games(); }
    // The game in play so far (null between games).
    const GameSummary* GameInPlay() const { return m_summary.GameInPlay(); }
    // The file the run records into now (a take-over starts a new one;
    // empty while a replay is watched) and the rules the game plays by.
    const std::string& RecordPath() const { return m_strRecord; }
    const GameRules& Rules() const { return m_rules; }
    // The game that ended last when none is in play (GAME OVER or the title
    // shows), else null.
    const GameSummary* LastEndedGame() const {
        return m_summary.GameInPlay() || Games().empty() ? nullptr : &Games().back();
    }
    // "FILE: line N: why" when a demo line read during the run was not a
    // tick (the run ended before it); empty otherwise.
    const std::string& DemoError() const { return m_strDemoError; }
    // "N ticks in S s: X ticks/s; per tick median A ms, 99th percentile B ms,
    // max C ms".
    std::string TimedemoReport() const;

private:
    struct FileCloser {
        void operator()(FILE* f) const;
    };
    using File = std::unique_ptr<FILE, FileCloser>;
    struct Output {
        File file;
        bool bCreated = false;  // made by Open, at strMade
        std::string strMade;
    };

    void ReadAhead();
    // The demo's ticks kept up to nCount (fewer at its end).
    void ReadTicks(size_t nCount);
    void KeepSnapshot(const CPexaView& view);
    void PlayQuietTick(CPexaView* pView);
    void PlaceMusic(CPexaView* pView);
    void EndAtQuit(CPexaView* pView);
    // The view as at its start with the run's seed and rules, its sounds
    // stopped and no key held.
    void RestartView(CPexaView* pView);
    // From now on the run records into a new replay of the replays folder,
    // which starts with `text`; false with a message when it cannot be made.
    bool RecordIntoNewReplay(const std::string& text, std::string* error);
    // What a kept state holds besides the game's.
    struct Snapshot {
        GameState game;
        CSummaryCounter summary;
        long nBgmStart = -1;
    };
    void Discard();
    void WriteRecordHeader();
    void WriteSummary(const GameSummary& game);
    bool Write(File& file, const std::string& text);
    void OnSoundPlayed(const std::string& strFileName, BOOL bLooping) override;

    std::unique_ptr<CDemoReader> m_pReader = std::make_unique<CDemoReader>();
    bool m_bViewer = false;
    bool m_bWatch = false;
    // The run's own game, left for a replay: its seed and rules, and whether
    // it was recorded.
    bool m_bWatchedFromPlay = false;
    bool m_bPlayRecorded = false;
    uint32_t m_nPlaySeed = 0;
    GameRules m_playRules;
    bool m_bTakenOver = false;
    std::string m_strReplayDir;
    std::string m_strDemoPath;
    std::string m_strTakeOver;
    long m_nDemoLength = 0;
    std::vector<DemoTick> m_ticks;  // watching: the demo's ticks read so far
    std::vector<Snapshot> m_snapshots;  // at 0, kSnapshotTicks, 2 * kSnapshotTicks ...
    long m_nBgmStart = -1;  // the tick the music began after, -1 before
    uint64_t m_nMusicBytesPerSec = 0;  // the music's file, read at the first seek
    uint64_t m_nMusicAlign = 1;
    uint64_t m_nMusicBytes = 0;
    DemoTick m_next;           // the demo's line for the coming tick
    bool m_bHaveNext = false;  // false: no input (after the demo's end)
    bool m_bDemoEnded = false;
    bool m_bFrames = false;    // --frames sets the limit, not the demo
    std::string m_strDemoError;
    bool m_bDemo = false;
    bool m_bTimedemo = false;
    bool m_bFlushEachTick = false;  // live games: the files stay current
    long m_nLimit = -1;  // -1: none (yet)
    long m_nTicks = 0;
    bool m_bEndRequested = false;
    Output m_trace;
    Output m_record;
    std::string m_strTrace;
    std::string m_strRecord;
    bool m_bBegun = false;
    bool m_bRecordHeader = false;
    uint32_t m_nSeed = 0;  // for the recording's header
    GameRules m_rules;
    bool m_bWriteFailed = false;
    CDemoInput m_input;
    std::vector<std::string> m_sounds;
    CTickTimes m_tickTimes;
    CSummaryCounter m_summary;
    CTickObserver* m_pTickObserver = nullptr;
    std::chrono::steady_clock::time_point m_tickStart;
    std::chrono::steady_clock::time_point m_firstTick;
    std::chrono::steady_clock::time_point m_lastTick;
};
