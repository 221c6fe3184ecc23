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

#include "framework/FilePaths.h"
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

}  // namespace

CTickTimes::CTickTimes() : m_buckets(kBuckets, 0) {}

void CTickTimes::Add(double ms) {
    size_t i = 0;
    if (ms > kBucketLowMs) i = std::min(kBuckets - 1, size_t(std::log(ms / kBucketLowMs) / kLogRatio));
    ++m_buckets[i];
    m_dMin = m_nCount ? std::min(m_dMin, ms) : ms;
    m_dMax = m_nCount ? std::max(m_dMax, ms) : ms;
    ++m_nCount;
}

double CTickTimes::ValueAtRank(size_t rank) const {
    if (rank >= m_nCount) return m_dMax;
    if (rank <= 1) return m_dMin;
    size_t seen = 0;
    for (size_t i = 0; i < m_buckets.size(); ++i) {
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
    const size_t rank = size_t(std::ceil(q * double(m_nCount)));
    return ValueAtRank(std::clamp<size_t>(rank, 1, m_nCount));
}

double CTickTimes::Median() const {
    if (!m_nCount) return 0.0;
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
        if (!m_reader.Open(config.strDemo, error)) return false;
        m_bDemo = true;
        pConfig->nSeed = m_reader.Seed();
        pConfig->rules = m_reader.Rules();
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
    if (!m_bDemo || m_bDemoEnded || LimitReached()) return;
    std::string why;
    switch (m_reader.Next(&m_next, &why)) {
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
    if (!m_bDemo && !m_record.file) return;
    plat::Services services = plat::Installed();
    services.input = std::make_shared<CReplayInput>(services.input, &m_input, m_bDemo, m_record.file != nullptr);
    plat::Install(std::move(services));
}

void CSession::BeforeTick(CPexaView*) {
    Begin();
    m_input.StartTick(m_bHaveNext ? &m_next : nullptr);
    m_sounds.clear();
    m_tickStart = std::chrono::steady_clock::now();
    if (m_nTicks == 0) m_firstTick = m_tickStart;
}

bool CSession::Write(File& file, const std::string& text) {
    if (!file) return true;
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
    m_bEndRequested = true;
    if (CWnd* pMain = AfxGetMainWnd()) pMain->PostMessage(WM_CLOSE);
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
    const double seconds = n == 0 ? 0.0 : std::chrono::duration<double>(m_lastTick - m_firstTick).count();
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "timedemo: %zu ticks in %.3f s: %.1f ticks/s; per tick median %.3f ms, "
                  "99th percentile %.3f ms, max %.3f ms",
                  n, seconds, seconds > 0 ? double(n) / seconds : 0.0, m_tickTimes.Median(),
                  m_tickTimes.Percentile(0.99), m_tickTimes.Max());
    return buf;
}
