#include "replay/Session.h"

#include <ctime>

namespace {
std::optional<uint32_t> g_seed;
std::optional<uint32_t> g_usedSeed;
}  // namespace

uint32_t PexaStartSeed() {
    uint32_t seed = g_seed ? *g_seed : static_cast<uint32_t>(std::time(nullptr));
    g_usedSeed = seed;
    return seed;
}

void SetPexaStartSeed(std::optional<uint32_t> seed) {
    g_seed = seed;
    g_usedSeed.reset();
}

std::optional<uint32_t> PexaUsedSeed() { return g_usedSeed; }

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "replay/Trace.h"
#include "input/CKeyboard.h"
#include "pexaView.h"
#include "framework/framework.h"
#include "sound/CSound.h"

namespace {
CSession* g_pSoundSession = nullptr;
}  // namespace

void CSession::FileCloser::operator()(FILE* f) const {
    if (f) std::fclose(f);
}

CSession::CSession() = default;

CSession::~CSession() {
    if (g_pSoundSession == this) {
        g_pSoundSession = nullptr;
        g_pSoundPlayObserver = nullptr;
    }
}

bool CSession::Open(const PexaOptions& options, std::string* error) {
    m_bTimedemo = options.bTimedemo;
    // A live game's files are complete up to the last tick even if the
    // program is killed; a headless run writes them in big blocks.
    m_bFlushEachTick = !options.bHeadless;
    if (!options.strDemo.empty()) {
        if (!LoadDemo(options.strDemo, &m_demo, error)) return false;
        m_bDemo = true;
        m_input.SetDemo(&m_demo);
        m_nLimit = long(m_demo.ticks.size());
        SetPexaStartSeed(m_demo.seed);
    } else {
        SetPexaStartSeed(std::nullopt);
    }
    if (options.nFrames) m_nLimit = *options.nFrames;
    auto create = [&](const std::string& path, File* out) {
        if (path.empty()) return true;
        errno = 0;
        out->reset(std::fopen(path.c_str(), "w"));
        if (!*out) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    };
    m_strTrace = options.strTrace;
    m_strRecord = options.strRecord;
    if (!create(m_strTrace, &m_trace) || !create(m_strRecord, &m_record)) return false;
    g_pSoundSession = this;
    g_pSoundPlayObserver = &CSession::OnSoundPlayed;
    return true;
}

void CSession::OnSoundPlayed(const std::string& fileName, int) {
    if (g_pSoundSession) g_pSoundSession->m_sounds.push_back(fileName);
}

void CSession::Attach(CPexaView* pView) {
    m_pAttached = pView;
    if (m_bDemo) {
        if (pView->m_pKeyboard && pView->m_pKeyboard->m_pDevice)
            pView->m_pKeyboard->m_pDevice = MakePlaybackDevice(
                plat::DeviceKind::Keyboard, std::move(pView->m_pKeyboard->m_pDevice), &m_input);
        if (pView->m_pMouse)
            pView->m_pMouse =
                MakePlaybackDevice(plat::DeviceKind::Mouse, std::move(pView->m_pMouse), &m_input);
    }
    if (m_record && pView->m_pMouse)
        pView->m_pMouse = MakeRecordingMouse(std::move(pView->m_pMouse), &m_input);
}

void CSession::BeforeTick(CPexaView* pView) {
    if (pView && pView != m_pAttached) Attach(pView);
    m_input.BeginTick(size_t(m_nTicks));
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
    if (m_bRecordHeader || !m_record) return;
    m_bRecordHeader = true;
    std::optional<uint32_t> seed = PexaUsedSeed();
    Write(m_record, FormatDemoHeader(seed ? *seed : 0));
}

void CSession::AfterTick(CPexaView* pView) {
    const auto end = std::chrono::steady_clock::now();
    m_lastTick = end;
    if (m_bTimedemo)
        m_tickMs.push_back(std::chrono::duration<double, std::milli>(end - m_tickStart).count());
    ++m_nTicks;
    if (pView && m_trace) Write(m_trace, FormatTraceLine(m_nTicks, *pView, m_sounds) + "\n");
    if (pView && m_record) {
        WriteRecordHeader();
        DemoTick tick;
        if (m_input.m_bMouseRead) {
            tick.dx = int32_t(std::clamp<int64_t>(m_input.m_nReadDx, INT32_MIN, INT32_MAX));
            tick.dy = int32_t(std::clamp<int64_t>(m_input.m_nReadDy, INT32_MIN, INT32_MAX));
            tick.buttons = m_input.m_nReadButtons;
        }
        if (pView->m_pKeyboard)
            for (int k = 0; k < 256; ++k)
                if (pView->m_pKeyboard->m_abKeys[k] & 0x80) tick.keys.push_back(uint8_t(k));
        Write(m_record, FormatDemoTick(tick));
    }
    if (m_bFlushEachTick) {
        if (m_trace && std::fflush(m_trace.get()) != 0) m_bWriteFailed = true;
        if (m_record && std::fflush(m_record.get()) != 0) m_bWriteFailed = true;
    }
    m_sounds.clear();
    if (LimitReached()) RequestEnd();
}

void CSession::RequestEnd() {
    if (m_bEndRequested) return;
    m_bEndRequested = true;
    if (CWnd* pMain = AfxGetMainWnd()) pMain->PostMessage(WM_CLOSE);
}

bool CSession::Close(std::string* error) {
    if (g_pSoundSession == this) {
        g_pSoundSession = nullptr;
        g_pSoundPlayObserver = nullptr;
    }
    WriteRecordHeader();
    bool ok = !m_bWriteFailed;
    std::string failed = !m_strTrace.empty() && m_trace ? m_strTrace : m_strRecord;
    auto close = [&](File& file, const std::string& path) {
        if (!file) return;
        FILE* f = file.release();
        if (std::ferror(f)) ok = false;
        if (std::fclose(f) != 0) {
            ok = false;
            failed = path;
        }
    };
    close(m_trace, m_strTrace);
    close(m_record, m_strRecord);
    if (!ok) *error = failed + ": could not be written completely";
    return ok;
}

std::string CSession::TimedemoReport() const {
    std::vector<double> sorted = m_tickMs;
    std::sort(sorted.begin(), sorted.end());
    const double seconds =
        sorted.empty() ? 0.0 : std::chrono::duration<double>(m_lastTick - m_firstTick).count();
    auto at = [&](double q) {
        if (sorted.empty()) return 0.0;
        // The nearest-rank percentile.
        size_t rank = size_t(std::ceil(q * double(sorted.size())));
        return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
    };
    const double median = sorted.empty() ? 0.0
                          : sorted.size() % 2 ? sorted[sorted.size() / 2]
                                              : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "timedemo: %zu ticks in %.3f s: %.1f ticks/s; per tick median %.3f ms, "
                  "99th percentile %.3f ms, max %.3f ms",
                  sorted.size(), seconds, seconds > 0 ? double(sorted.size()) / seconds : 0.0,
                  median, at(0.99), sorted.empty() ? 0.0 : sorted.back());
    return buf;
}
