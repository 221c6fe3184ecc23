// What one run of the program does around the game: the seed of the random
// generator, the demo that feeds the input, the trace and the recording
// written after each tick, the tick limit and the timing of --timedemo.
#pragma once

#include <cstdint>
#include <optional>

// The seed for the game's random generator at start-up: the seed set for
// this run (a demo's), else the clock's seconds. The value handed out is
// remembered for the recording.
uint32_t PexaStartSeed();
void SetPexaStartSeed(std::optional<uint32_t> seed);
// The seed PexaStartSeed handed out last (none before the start-up).
std::optional<uint32_t> PexaUsedSeed();

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "replay/Demo.h"
#include "replay/DemoInput.h"
#include "app/CommandLine.h"

class CPexaView;

// One run's demo, trace, recording, tick limit and timing, driven by the
// application around each WM_GAME_TICK the view handles.
class CSession {
public:
    CSession();
    ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // Reads the demo and creates the trace and recording files; false with a
    // message when one cannot be read or made. Sets the start seed.
    bool Open(const PexaOptions& options, std::string* error);

    // Around one tick of the view. The first tick puts the demo's (or the
    // recording's) devices between the view and its keyboard and mouse.
    void BeforeTick(CPexaView* pView);
    void AfterTick(CPexaView* pView);

    // Once the run has as many ticks as it should (--frames, else the demo's
    // length), later ticks are not handled and the main window is closed.
    bool LimitReached() const { return m_nLimit >= 0 && m_nTicks >= m_nLimit; }
    void RequestEnd();

    // Flushes and closes the files and, for --timedemo, prints the figures.
    // False with a message when a file could not be written completely.
    bool Close(std::string* error);

    long Ticks() const { return m_nTicks; }
    // Tick times in milliseconds, for --timedemo.
    const std::vector<double>& TickTimes() const { return m_tickMs; }
    // "N ticks in S s: X ticks/s; per tick median A ms, 99th percentile B ms,
    // max C ms".
    std::string TimedemoReport() const;

private:
    struct FileCloser {
        void operator()(FILE* f) const;
    };
    using File = std::unique_ptr<FILE, FileCloser>;

    void Attach(CPexaView* pView);
    void WriteRecordHeader();
    bool Write(File& file, const std::string& text);
    static void OnSoundPlayed(const std::string& fileName, int bLooping);

    Demo m_demo;
    bool m_bDemo = false;
    bool m_bTimedemo = false;
    bool m_bFlushEachTick = false;  // live games: the files stay current
    long m_nLimit = -1;  // -1: no limit
    long m_nTicks = 0;
    bool m_bEndRequested = false;
    File m_trace;
    File m_record;
    std::string m_strTrace;
    std::string m_strRecord;
    bool m_bRecordHeader = false;
    bool m_bWriteFailed = false;
    CDemoInput m_input;
    CPexaView* m_pAttached = nullptr;
    std::vector<std::string> m_sounds;
    std::vector<double> m_tickMs;
    std::chrono::steady_clock::time_point m_tickStart;
    std::chrono::steady_clock::time_point m_firstTick;
    std::chrono::steady_clock::time_point m_lastTick;
};
