// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/Session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

#include "display/CDD.h"
#include "framework/FilePaths.h"
#include "replay/ReplayFolder.h"
#include "replay/Trace.h"
#include "input/CKeyboard.h"
#include "pexaView.h"
#include "framework/framework.h"
#include "sound/CSound.h"

namespace {


// Tick-time buckets: from 0.1 microsecond to 100 seconds, each 0.1% wider
// than the one before.
constexpr double kBucketLowMs = 1e-4;
constexpr double kBucketRatio = 1.001;
const double kLogRatio = std::log(kBucketRatio);
// ln(1e9) / ln(1.001) is about 20733.6, so there are 20735 buckets. This must stay below
// kLogRatio, since such constants are initialised in the order they are defined.
const size_t kBuckets = size_t(std::ceil(std::log(1e5 / kBucketLowMs) / kLogRatio)) + 1;

// Opens an output file for writing without emptying it and without waiting:
// a named pipe that no program reads is refused instead of blocking the
// start. *created: the file did not exist and was made here (at *made, the
// path it was made at, a dangling link's target for one).
FILE* OpenOutput(const std::string& path, std::string* why, bool* created, std::string* made) {
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    *created = false;
    int fd = -1;
    for (int tries = 0; tries < 8 && fd < 0; ++tries) {
        fd = ::open(path.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT) break;
        *made = ResolvePath(path);
        fd = ::open(made->c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        *created = fd >= 0;
        if (fd < 0 && errno != EEXIST) break;  // else it appeared meanwhile: open that
    }
    if (fd < 0) {
        *why = errno == ENXIO ? "a named pipe that no program reads" : std::strerror(errno);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    FILE* f = nullptr;
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) f = ::fdopen(fd, "w");
    if (!f) {
        *why = std::strerror(errno);
        ::close(fd);
        if (*created) ::unlink(made->c_str());
        *created = false;
    }
    return f;
}

// The tick lines of a demo file (up to a line that is not one).
long CountDemoTicks(const std::string& path) {
    CDemoReader reader;
    std::string why;
    if (!reader.Open(path, &why)) return 0;
    DemoTick tick;
    long n = 0;
    while (reader.Next(&tick, &why) == CDemoReader::kTick) ++n;
    return n;
}

}  // namespace

CTickTimes::CTickTimes() : m_buckets(kBuckets, 0) {}

void CTickTimes::Add(double ms) {
    size_t i = 0;
    // The logarithm turns equal ratios into equal steps: 1 ms gives 9214.9 and lands in bucket
    // 9214. Times up to kBucketLowMs stay in bucket 0 and very long ones share the last bucket.
    if (ms > kBucketLowMs) i = std::min(kBuckets - 1, size_t(std::log(ms / kBucketLowMs) / kLogRatio));
    ++m_buckets[i];
    m_dMin = m_nCount ? std::min(m_dMin, ms) : ms;
    m_dMax = m_nCount ? std::max(m_dMax, ms) : ms;
    ++m_nCount;
}

double CTickTimes::ValueAtRank(size_t rank) const {
    // The ends use the exact extremes, so only the ranks between them are estimates.
    if (rank >= m_nCount) return m_dMax;
    if (rank <= 1) return m_dMin;
    size_t seen = 0;
    for (size_t i = 0; i < m_buckets.size(); ++i) {
        // The running count reaches the rank in the bucket that holds that value. With counts 2,
        // 0, 3, rank 4 is found in the third bucket.
        seen += m_buckets[i];
        if (seen >= rank) {
            // The middle of the bucket (the first one reaches down to 0),
            // within what was seen.
            const double mid = i == 0 ? kBucketLowMs / 2 : kBucketLowMs * std::pow(kBucketRatio, double(i) + 0.5);
            return std::clamp(mid, m_dMin, m_dMax);
        }
    }
    return m_dMax;
}

double CTickTimes::Percentile(double q) const {
    if (!m_nCount) return 0.0;
    // Rounds up to a whole rank: 0.99 of 150 ticks is 148.5, so rank 149.
    const size_t rank = size_t(std::ceil(q * double(m_nCount)));
    return ValueAtRank(std::clamp<size_t>(rank, 1, m_nCount));
}

double CTickTimes::Median() const {
    if (!m_nCount) return 0.0;
    // Five ticks take rank 3; four take the mean of ranks 2 and 3.
    if (m_nCount % 2) return ValueAtRank(m_nCount / 2 + 1);
    return (ValueAtRank(m_nCount / 2) + ValueAtRank(m_nCount / 2 + 1)) / 2;
}

void CSession::FileCloser::operator()(FILE* f) const {
    if (f) std::fclose(f);
}

CSession::CSession() = default;

CSession::~CSession() {
    if (!m_bBegun) Discard();
}

bool CSession::Open(RunConfig* pConfig, std::string* error) {
    const RunConfig& config = *pConfig;
    m_bTimedemo = config.bTimedemo;
    // A live game's files are complete up to the last tick even if the
    // program is killed; a headless run writes them in big blocks.
    m_bFlushEachTick = !config.bHeadless;
    m_bFrames = config.nFrames.has_value();
    if (m_bFrames) m_nLimit = *config.nFrames;
    if (!config.strDemo.empty()) {
        if (!m_pReader->Open(config.strDemo, error)) return false;
        m_bDemo = true;
        pConfig->nSeed = m_pReader->Seed();
        pConfig->rules = m_pReader->Rules();
        if (m_bViewer) {
            m_bWatch = true;
            m_strDemoPath = config.strDemo;
            m_nDemoLength = CountDemoTicks(config.strDemo);
        }
        // The first tick line now, so that an empty demo ends the run at
        // once and a bad first line stops it before it starts.
        ReadAhead();
        if (!m_strDemoError.empty()) {
            *error = m_strDemoError;
            return false;
        }
    }
    m_nSeed = config.nSeed;
    m_rules = config.rules;
    // Opened now, so that a file that cannot be written stops the run before
    // it starts; emptied only by Begin.
    auto open = [&](const std::string& path, Output* out) {
        if (path.empty()) return true;
        std::string why;
        out->file.reset(OpenOutput(path, &why, &out->bCreated, &out->strMade));
        if (!out->file) {
            *error = path + ": " + why;
            return false;
        }
        return true;
    };
    m_strTrace = config.strTrace;
    m_strRecord = config.strRecord;
    if (!open(m_strTrace, &m_trace) || !open(m_strRecord, &m_record)) {
        Discard();
        return false;
    }
    return true;
}

void CSession::Begin() {
    if (m_bBegun) return;
    m_bBegun = true;
    for (Output* out : {&m_trace, &m_record}) {
        if (!out->file) continue;
        // A regular file loses its old content now; a pipe or a device has none.
        struct stat st {};
        const int fd = ::fileno(out->file.get());
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0)
            m_bWriteFailed = true;
    }
}

// Closes the outputs of a run that never began: an existing file keeps what
// it held; one made by Open goes again (unless another file has taken its
// name meanwhile).
void CSession::Discard() {
    for (Output* out : {&m_trace, &m_record}) {
        if (!out->file) continue;
        struct stat mine {}, there {};
        const bool same = ::fstat(::fileno(out->file.get()), &mine) == 0 &&
                          ::lstat(out->strMade.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
                          mine.st_ino == there.st_ino;
        out->file.reset();
        if (out->bCreated && same) ::unlink(out->strMade.c_str());
        out->bCreated = false;
    }
}

// The demo's line for the next tick. At the demo's end (or at a line that is
// not a tick) the ticks so far are the whole demo.
void CSession::ReadAhead() {
    m_bHaveNext = false;
    if (Watching()) {
        // The end of a watched demo does not end the run: the viewer stays there.
        ReadTicks(size_t(m_nTicks) + 1);
        m_bHaveNext = size_t(m_nTicks) < m_ticks.size();
        if (m_bHaveNext) m_next = m_ticks[size_t(m_nTicks)];
        return;
    }
    if (!m_bDemo || m_bDemoEnded || LimitReached()) return;
    std::string why;
    switch (m_pReader->Next(&m_next, &why)) {
        case CDemoReader::kTick:
            m_bHaveNext = true;
            return;
        case CDemoReader::kEnd:
            m_bDemoEnded = true;
            if (!m_bFrames) m_nLimit = m_nTicks;
            return;
        case CDemoReader::kError:
            m_bDemoEnded = true;
            m_strDemoError = why;
            m_nLimit = m_nTicks;
            return;
    }
}

void CSession::OnSoundPlayed(const std::string& strFileName, BOOL) { m_sounds.push_back(strFileName); }

void CSession::InstallInput() {
    if (!m_bDemo && !m_record.file && !m_bViewer) return;
    // With the viewer the devices can go from the demo to the live input and
    // back, and note what the game read in either case.
    m_input.m_bLive = !m_bDemo;
    plat::Services services = plat::Installed();
    services.input = std::make_shared<CReplayInput>(services.input, &m_input, m_bDemo || m_bViewer,
                                                    m_record.file != nullptr || m_bViewer);
    plat::Install(std::move(services));
}

void CSession::BeforeTick(CPexaView* pView) {
    Begin();
    if (pView) pView->m_bWatched = Watching();
    if (Watching() && pView) KeepSnapshot(*pView);
    m_input.StartTick(m_bHaveNext ? &m_next : nullptr);
    m_sounds.clear();
    m_tickStart = std::chrono::steady_clock::now();
    if (m_nTicks == 0) m_firstTick = m_tickStart;
}

bool CSession::Write(File& file, const std::string& text) {
    if (!file) return true;
    // A failure sticks: later calls return false even if their own write succeeds, and Close
    // reports it.
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) m_bWriteFailed = true;
    return !m_bWriteFailed;
}

void CSession::WriteRecordHeader() {
    if (m_bRecordHeader || !m_record.file) return;
    m_bRecordHeader = true;
    Write(m_record.file, FormatDemoHeader(m_nSeed, m_rules));
}

// A finished game's summary after its last tick in the recording, as
// comment lines that readers skip: the JSON form, then the text form.
void CSession::WriteSummary(const GameSummary& game) {
    std::string text = "# summary " + game.Json() + "\n";
    const std::string lines = game.Text();
    for (size_t pos = 0; pos < lines.size();) {
        const size_t nl = lines.find('\n', pos);
        text += "# " + lines.substr(pos, nl - pos) + "\n";
        pos = nl == std::string::npos ? lines.size() : nl + 1;
    }
    Write(m_record.file, text);
}

void CSession::AfterTick(CPexaView* pView) {
    const auto end = std::chrono::steady_clock::now();
    m_lastTick = end;
    if (m_bTimedemo) m_tickTimes.Add(std::chrono::duration<double, std::milli>(end - m_tickStart).count());
    ++m_nTicks;
    if (pView && m_nBgmStart < 0 && pView->m_sndBgm.m_bPlaying) m_nBgmStart = m_nTicks - 1;
    if (pView) EndAtQuit(pView);
    if (pView && m_trace.file) Write(m_trace.file, FormatTraceLine(m_nTicks, *pView, m_sounds) + "\n");
    std::optional<GameSummary> ended;
    if (pView) ended = m_summary.Observe(m_nTicks, StateOfView(*pView));
    if (pView && m_record.file) {
        WriteRecordHeader();
        DemoTick tick;
        if (m_input.m_bMouseRead) {
            tick.dx = int32_t(std::clamp<int64_t>(m_input.m_nReadDx, INT32_MIN, INT32_MAX));
            tick.dy = int32_t(std::clamp<int64_t>(m_input.m_nReadDy, INT32_MIN, INT32_MAX));
            tick.buttons = m_input.m_nReadButtons;
        }
        for (int k = 0; k < 256; ++k)
            if (m_input.m_abReadKeys[k] & 0x80) tick.keys.push_back(uint8_t(k));
        Write(m_record.file, FormatDemoTick(tick));
        if (ended) WriteSummary(*ended);
    }
    if (m_bFlushEachTick) {
        if (m_trace.file && std::fflush(m_trace.file.get()) != 0) m_bWriteFailed = true;
        if (m_record.file && std::fflush(m_record.file.get()) != 0) m_bWriteFailed = true;
    }
    m_sounds.clear();
    if (m_pTickObserver && !m_pTickObserver->OnTickDone(m_nTicks)) RequestEnd();
    ReadAhead();
    if (LimitReached()) RequestEnd();
}

void CSession::RequestEnd() {
    if (m_bEndRequested) return;
    // Later calls return early, so WM_CLOSE is posted at most once. Posting queues it, which lets
    // the current tick finish first.
    m_bEndRequested = true;
    if (CWnd* pMain = AfxGetMainWnd()) pMain->PostMessage(WM_CLOSE);
}

void CSession::EnableViewer(std::string strReplayDir) {
    m_bViewer = true;
    m_strReplayDir = std::move(strReplayDir);
}

bool CSession::AtDemoEnd() const {
    return Watching() && m_bDemoEnded && size_t(m_nTicks) >= m_ticks.size();
}

void CSession::ReadTicks(size_t nCount) {
    while (m_ticks.size() < nCount && !m_bDemoEnded) {
        DemoTick tick;
        std::string why;
        switch (m_pReader->Next(&tick, &why)) {
            case CDemoReader::kTick:
                m_ticks.push_back(std::move(tick));
                break;
            case CDemoReader::kEnd:
                m_bDemoEnded = true;
                break;
            case CDemoReader::kError:
                // The demo ends before its bad line; the error is told at the end.
                m_bDemoEnded = true;
                m_strDemoError = why;
                break;
        }
    }
}

void CSession::KeepSnapshot(const CPexaView& view) {
    if (m_nTicks % kSnapshotTicks != 0 || size_t(m_nTicks / kSnapshotTicks) != m_snapshots.size()) return;
    m_snapshots.push_back(Snapshot{SaveGameState(view), m_summary, m_nBgmStart});
}

// A tick of the demo with the view's display and sound device as the caller
// left them (SeekTo takes both away), heard by nobody.
void CSession::PlayQuietTick(CPexaView* pView) {
    pView->m_bWatched = TRUE;
    KeepSnapshot(*pView);
    m_input.StartTick(size_t(m_nTicks) < m_ticks.size() ? &m_ticks[size_t(m_nTicks)] : nullptr);
    m_sounds.clear();
    pView->OnGameTick(0, 0);
    ++m_nTicks;
    if (m_nBgmStart < 0 && pView->m_sndBgm.m_bPlaying) m_nBgmStart = m_nTicks - 1;
    m_summary.Observe(m_nTicks, StateOfView(*pView));
    EndAtQuit(pView);
}

// A watched demo ends with the tick its quit ran in, as its game did; the
// lines after it were never played.
void CSession::EndAtQuit(CPexaView* pView) {
    if (!pView->m_bQuitWatched) return;
    pView->m_bQuitWatched = 0;
    if (!Watching()) return;
    ReadTicks(size_t(m_nTicks));
    m_ticks.resize(std::min(m_ticks.size(), size_t(m_nTicks)));
    m_bDemoEnded = true;
    m_nDemoLength = m_nTicks;
}

void CSession::SeekTo(CPexaView* pView, long nTick) {
    if (!Watching() || !pView) return;
    nTick = std::max(nTick, 0L);
    ReadTicks(size_t(nTick));
    nTick = std::min(nTick, long(m_ticks.size()));
    // From the kept state before the tick to draw, unless the game is
    // already between that state and the tick.
    const long last = std::max(nTick - 1, 0L);
    if (m_snapshots.empty()) KeepSnapshot(*pView);
    const size_t k = std::min(size_t(last / kSnapshotTicks), m_snapshots.size() - 1);
    const long from = long(k) * kSnapshotTicks;
    // A seek to the tick reached plays it again, to draw it.
    if (m_nTicks >= nTick || m_nTicks < from) {
        const Snapshot& snap = m_snapshots[k];
        RestoreGameState(pView, snap.game);
        m_summary = snap.summary;
        m_nBgmStart = snap.nBgmStart;
        m_nTicks = from;
    }
    CDD* pDisplay = std::exchange(pView->m_pCDD, nullptr);
    std::unique_ptr<plat::SoundDevice> device = std::move(g_pDirectSound);
    while (m_nTicks < nTick) {
        // The last one is drawn.
        if (m_nTicks + 1 == nTick) pView->m_pCDD = pDisplay;
        PlayQuietTick(pView);
        nTick = std::min(nTick, long(m_ticks.size()));
    }
    pView->m_pCDD = pDisplay;
    g_pDirectSound = std::move(device);
    PlaceMusic(pView);
    ReadAhead();
}

void CSession::RunTick(CPexaView* pView, bool bDraw) {
    if (!pView) return;
    CDD* pDisplay = pView->m_pCDD;
    if (!bDraw) pView->m_pCDD = nullptr;
    BeforeTick(pView);
    pView->OnGameTick(0, 0);
    AfterTick(pView);
    pView->m_pCDD = pDisplay;
}

// The music where it would be after the ticks since it began (it loops).
void CSession::PlaceMusic(CPexaView* pView) {
    CSound& bgm = pView->m_sndBgm;
    if (!bgm.m_pBuffer) return;
    bgm.m_pBuffer->Stop();
    if (!bgm.m_bPlaying || m_nBgmStart < 0) {
        bgm.m_pBuffer->SetCurrentPosition(0);
        return;
    }
    if (m_nMusicBytesPerSec == 0) {
        CWaveFile wave;
        if (SUCCEEDED(wave.Read(bgm.m_strFileName)) && wave.m_pwfx) {
            m_nMusicBytesPerSec = wave.m_pwfx->avgBytesPerSec;
            m_nMusicAlign = std::max<uint32_t>(wave.m_pwfx->blockAlign, 1);
            m_nMusicBytes = wave.m_dwSize;
        }
        wave.Free();
    }
    uint64_t at = 0;
    if (m_nMusicBytes > 0) {
        const uint64_t ms = uint64_t(m_nTicks - m_nBgmStart) * uint64_t(std::max(pView->m_nFramePeriod, 0));
        at = ms * m_nMusicBytesPerSec / 1000 % m_nMusicBytes;
        at -= at % m_nMusicAlign;
    }
    bgm.m_pBuffer->SetCurrentPosition(uint32_t(at));
    bgm.m_pBuffer->Play(true);
}

bool CSession::TakeOver(CPexaView* pView, std::string* error) {
    if (!Watching() || !pView) return false;
    if (m_strReplayDir.empty()) {
        *error = "pexa: no replays folder for the game taken over";
        return false;
    }
    const std::string source = m_strDemoPath.substr(m_strDemoPath.find_last_of('/') + 1);
    std::string text = FormatDemoHeader(m_nSeed, m_rules) + "# taken_over " + std::to_string(m_nTicks) + " " +
                       source + "\n";
    for (long t = 0; t < m_nTicks; ++t) text += FormatDemoTick(m_ticks[size_t(t)]);
    if (!RecordIntoNewReplay(text, error)) return false;
    m_strTakeOver = m_strRecord;
    m_bTakenOver = true;
    m_bDemo = false;
    m_bHaveNext = false;
    m_input.m_bLive = true;
    m_snapshots.clear();
    return true;
}

bool CSession::RecordIntoNewReplay(const std::string& text, std::string* error) {
    std::string path;
    if (!CreateReplayFile(m_strReplayDir, std::time(nullptr), &path, error)) return false;
    File file(std::fopen(path.c_str(), "w"));
    if (!file) {
        *error = "pexa: " + path + ": " + std::strerror(errno);
        return false;
    }
    m_record.file = std::move(file);
    m_record.bCreated = false;
    m_strRecord = path;
    m_bRecordHeader = true;
    m_bFlushEachTick = true;
    Write(m_record.file, text);
    if (std::fflush(m_record.file.get()) != 0) m_bWriteFailed = true;
    return true;
}

bool CSession::StartWatching(CPexaView* pView, const std::string& strPath, std::string* error) {
    if (!pView || !m_bViewer) return false;
    auto reader = std::make_unique<CDemoReader>();
    if (!reader->Open(strPath, error)) return false;
    if (!m_bWatch) {
        m_bWatchedFromPlay = true;
        m_bPlayRecorded = m_record.file != nullptr;
        m_nPlaySeed = m_nSeed;
        m_playRules = m_rules;
    }
    // The game being played ends here, as at the end of its run.
    if (m_record.file) {
        WriteRecordHeader();
        if (std::optional<GameSummary> last = m_summary.Finish()) WriteSummary(*last);
        if (std::fflush(m_record.file.get()) != 0) m_bWriteFailed = true;
        m_record.file.reset();
        m_strRecord.clear();
    }
    m_pReader = std::move(reader);
    m_nSeed = m_pReader->Seed();
    m_rules = m_pReader->Rules();
    m_strDemoPath = strPath;
    m_nDemoLength = CountDemoTicks(strPath);
    m_bDemo = true;
    m_bWatch = true;
    m_bTakenOver = false;
    m_bDemoEnded = false;
    m_strDemoError.clear();
    m_ticks.clear();
    m_snapshots.clear();
    m_summary = CSummaryCounter();
    m_nTicks = 0;
    m_nBgmStart = -1;
    m_input.m_bLive = false;
    // The view as at its start, with the demo's seed and rules.
    RestartView(pView);
    KeepSnapshot(*pView);
    ReadAhead();
    return true;
}

void CSession::RestartView(CPexaView* pView) {
    pView->m_nSeed = m_nSeed;
    pView->m_rules = m_rules;
    pView->Restart();
    for (CSound* pSound : {&pView->m_sndBgm, &pView->m_sndPlayerBomb}) {
        pSound->Stop();
        pSound->m_bPlaying = 0;
        pSound->m_nAge = 0;
    }
    if (pView->m_pKeyboard) std::memset(pView->m_pKeyboard->m_abKeys, 0, sizeof pView->m_pKeyboard->m_abKeys);
}

bool CSession::BackToPlay(CPexaView* pView, std::string* error) {
    if (!pView || !CanGoBackToPlay()) return false;
    m_nSeed = m_nPlaySeed;
    m_rules = m_playRules;
    m_bWatch = false;
    m_bWatchedFromPlay = false;
    m_bTakenOver = false;
    m_bDemo = false;
    m_bHaveNext = false;
    m_bDemoEnded = false;
    m_strDemoPath.clear();
    m_nDemoLength = 0;
    m_ticks.clear();
    m_snapshots.clear();
    m_summary = CSummaryCounter();
    m_nTicks = 0;
    m_nBgmStart = -1;
    m_input.m_bLive = true;
    RestartView(pView);
    // A new replay, as a run's own game is recorded.
    if (m_bPlayRecorded && !m_strReplayDir.empty())
        return RecordIntoNewReplay(FormatDemoHeader(m_nSeed, m_rules), error);
    return true;
}

bool CSession::Close(std::string* error) {
    if (!m_bBegun) {
        Discard();
        return true;
    }
    WriteRecordHeader();
    if (std::optional<GameSummary> last = m_summary.Finish(); last && m_record.file) WriteSummary(*last);
    bool ok = !m_bWriteFailed;
    std::string failed = !m_strTrace.empty() && m_trace.file ? m_strTrace : m_strRecord;
    auto close = [&](File& file, const std::string& path) {
        if (!file) return;
        FILE* f = file.release();
        if (std::ferror(f)) ok = false;
        if (std::fclose(f) != 0) {
            ok = false;
            failed = path;
        }
    };
    close(m_trace.file, m_strTrace);
    close(m_record.file, m_strRecord);
    if (!ok) *error = failed + ": could not be written completely";
    return ok;
}

std::string CSession::TimedemoReport() const {
    const size_t n = m_tickTimes.Count();
    // Spans the first tick's start to the last tick's end, including the time between ticks, so
    // the rate need not match the median tick time.
    const double seconds = n == 0 ? 0.0 : std::chrono::duration<double>(m_lastTick - m_firstTick).count();
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "timedemo: %zu ticks in %.3f s: %.1f ticks/s; per tick median %.3f ms, "
                  "99th percentile %.3f ms, max %.3f ms",
                  n, seconds, seconds > 0 ? double(n) / seconds : 0.0, m_tickTimes.Median(),
                  m_tickTimes.Percentile(0.99), m_tickTimes.Max());
    return buf;
}
