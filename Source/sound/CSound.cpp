// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/CSound.h"

#include "framework/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

std::unique_ptr<plat::SoundDevice> g_pDirectSound;

// ---------------------------------------------------------------------------
// RIFF reading, from a file through a read window or from bytes in memory

struct MMIOFile {
    ~MMIOFile() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;                    // file reads
    struct stat st {};              // the open file's status
    const uint8_t* mem = nullptr;   // reads from memory
    uint64_t size = 0;
    uint64_t pos = 0;
    // The bytes of the file last read in one piece: headers come from here.
    std::vector<uint8_t> window;
    uint64_t windowAt = 0;
    size_t windowLength = 0;
};

namespace {

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 |
           DWORD(uint8_t(d)) << 24;
}
constexpr DWORD kFourccRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr DWORD kFourccList = MakeFourCC('L', 'I', 'S', 'T');
constexpr DWORD kFourccWave = MakeFourCC('W', 'A', 'V', 'E');
constexpr DWORD kFourccFmt = MakeFourCC('f', 'm', 't', ' ');
constexpr DWORD kFourccData = MakeFourCC('d', 'a', 't', 'a');

constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMSYSERR_NOERROR = 0;
constexpr UINT MMIOERR_CHUNKNOTFOUND = 265;

// A WAV file larger than this is not read at all, and no more than
// kMaxWaveDataBytes of a data chunk are kept. 64 MiB is over six minutes of
// 16-bit stereo at 44.1 kHz.
constexpr uint64_t kMaxWaveFileBytes = 256u << 20;
constexpr DWORD kMaxWaveDataBytes = 64u << 20;
constexpr size_t kReadWindowBytes = 64u << 10;

DWORD ReadLE32(const uint8_t* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// One line on standard error for a sound file that stays silent for a reason
// the player may want to know, once for each file and reason.
// Set while CSound::Warm runs (main thread): nothing is reported then.
bool g_bWarming = false;

void ReportSilent(const std::string& name, const char* why) {
    if (g_bWarming) return;
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (!reported.emplace(name, why).second) return;
    std::fprintf(stderr, "pexa: %s: %s; the sound stays silent\n", name.c_str(), why);
}

// Reads up to `count` bytes at `offset`, retrying interrupted and short
// reads; returns how many arrived.
size_t ReadFully(int fd, uint8_t* dest, size_t count, uint64_t offset) {
    size_t done = 0;
    for (int interrupted = 0; done < count && interrupted < 100;) {
        const ssize_t n = ::pread(fd, dest + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            ++interrupted;
            continue;
        }
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Opens a file for reading without waiting on it: a named pipe or a device
// in place of a sound file is refused instead of blocking in open or read.
HMMIO mmioOpenFile(const std::string& name) {
    auto file = std::make_unique<MMIOFile>();
    std::string why;
    OpenFailure failure;
    file->fd = OpenRegularFile(name, &why, &failure, &file->st);
    if (file->fd < 0) {
        // A file that cannot be opened is the game's own business (a silent
        // sound); one that is there but not a file of samples is named.
        if (failure == OpenFailure::kFolder || failure == OpenFailure::kNotRegular) ReportSilent(name, why.c_str());
        return nullptr;
    }
    if (file->st.st_size < 0 || uint64_t(file->st.st_size) > kMaxWaveFileBytes) {
        ReportSilent(name, "larger than 256 MiB");
        return nullptr;
    }
    file->size = uint64_t(file->st.st_size);
    return file.release();
}

HMMIO mmioOpenMemory(const uint8_t* data, size_t size) {
    if (!data && size) return nullptr;
    if (size > kMaxWaveFileBytes) return nullptr;
    auto* file = new MMIOFile;
    file->mem = data;
    file->size = size;
    return file;
}

void mmioClose(HMMIO hmmio) { delete hmmio; }

// Copies up to `count` bytes from `offset`; returns how many. Small reads of
// a file go through its read window, large ones straight to `dest`.
size_t ReadAt(HMMIO hmmio, uint64_t offset, void* dest, size_t count) {
    if (offset >= hmmio->size) return 0;
    const size_t n = size_t(std::min<uint64_t>(count, hmmio->size - offset));
    if (n == 0) return 0;
    auto* out = static_cast<uint8_t*>(dest);
    if (hmmio->mem) {
        std::memcpy(out, hmmio->mem + offset, n);
        return n;
    }
    const bool inWindow = offset >= hmmio->windowAt && offset + n <= hmmio->windowAt + hmmio->windowLength;
    if (!inWindow && n > kReadWindowBytes / 2) return ReadFully(hmmio->fd, out, n, offset);
    if (!inWindow) {
        hmmio->window.resize(kReadWindowBytes);
        hmmio->windowAt = offset;
        hmmio->windowLength = ReadFully(hmmio->fd, hmmio->window.data(),
                                        size_t(std::min<uint64_t>(kReadWindowBytes, hmmio->size - offset)), offset);
    }
    const size_t have = size_t(std::min<uint64_t>(n, hmmio->windowAt + hmmio->windowLength - offset));
    std::memcpy(out, hmmio->window.data() + (offset - hmmio->windowAt), have);
    return have;
}

// Copies up to `count` bytes from the read position; returns how many.
size_t mmioRead(HMMIO hmmio, void* dest, size_t count) {
    const size_t n = ReadAt(hmmio, hmmio->pos, dest, count);
    hmmio->pos += n;
    return n;
}

// Searches from the read position for a chunk: MMIO_FINDRIFF for a "RIFF"
// chunk of form type ck->fccType, MMIO_FINDCHUNK for a chunk of id ck->ckid.
// The search stays inside the parent chunk (or the file) and skips other
// chunks by their sizes plus the pad byte of an odd size; every step moves
// forward by at least a chunk header, so forged sizes end the search. A found
// chunk must end inside the parent, unless mayRunShort (the data chunk, of
// which what the file holds is read). On success the position is at the
// chunk's data (after the form type of a RIFF or LIST chunk).
UINT mmioDescend(HMMIO hmmio, MMCKINFO* ck, const MMCKINFO* parent, UINT flags,
                 bool mayRunShort = false) {
    uint64_t end = hmmio->size;
    if (parent) end = std::min(end, uint64_t{parent->dwDataOffset} + parent->cksize);
    uint64_t pos = hmmio->pos;
    for (;;) {
        if (pos + 8 > end) return MMIOERR_CHUNKNOTFOUND;
        uint8_t header[12];
        const size_t got = ReadAt(hmmio, pos, header, sizeof header);
        if (got < 8) return MMIOERR_CHUNKNOTFOUND;
        const DWORD id = ReadLE32(header);
        const DWORD size = ReadLE32(header + 4);
        const uint64_t dataOffset = pos + 8;
        const uint64_t chunkEnd = dataOffset + size;
        const bool hasForm = (id == kFourccRiff || id == kFourccList) && size >= 4 &&
                             dataOffset + 4 <= end && got >= 12;
        const DWORD form = hasForm ? ReadLE32(header + 8) : 0;
        const bool match = (flags & MMIO_FINDRIFF) ? (id == kFourccRiff && hasForm && form == ck->fccType)
                                                   : (id == ck->ckid);
        if (match) {
            if (chunkEnd > end && !mayRunShort) return MMIOERR_CHUNKNOTFOUND;
            ck->ckid = id;
            ck->cksize = size;
            ck->fccType = form;
            ck->dwDataOffset = static_cast<DWORD>(dataOffset);
            ck->dwFlags = 0;
            hmmio->pos = dataOffset + (hasForm ? 4 : 0);
            return MMSYSERR_NOERROR;
        }
        if (chunkEnd > end) return MMIOERR_CHUNKNOTFOUND;
        pos = chunkEnd + (size & 1);
    }
}

// Moves to the end of the chunk, past its pad byte.
void mmioAscend(HMMIO hmmio, const MMCKINFO* ck) {
    hmmio->pos = uint64_t{ck->dwDataOffset} + ck->cksize + (ck->cksize & 1);
}

// ---------------------------------------------------------------------------
// The files read lately, so that a one-shot sound, read afresh from its file
// at every play, is taken apart once. A file counts as unchanged while its
// name, device, inode, size, modification and change times are the same.
// Files modified in the last two seconds are not kept: a change within the
// file system's timestamp granularity would not show in the times.

struct WaveKey {
    std::string name;
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
};

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool operator==(const WaveKey& a, const WaveKey& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified &&
           a.changed == b.changed && a.name == b.name;
}

WaveKey KeyOf(const std::string& name, const struct stat& st) {
    return {name, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

class WaveCache {
public:
    static constexpr size_t kEntries = 16;
    static constexpr size_t kMaxEntryBytes = 256u << 10;
    static constexpr size_t kMaxTotalBytes = 4u << 20;
    static constexpr time_t kSettleSeconds = 2;

    // The format and bytes kept for `key`; false when there are none. The
    // bytes are shared, not copied: nobody writes into them.
    bool Take(const WaveKey& key, WAVEFORMATEX* format, std::shared_ptr<const std::vector<uint8_t>>* data) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Entry& e : m_entries) {
            if (!(e.key == key)) continue;
            *format = e.format;
            *data = e.data;
            e.used = ++m_clock;
            ++m_hits;
            return true;
        }
        return false;
    }

    void Keep(const WaveKey& key, const WAVEFORMATEX& format, std::shared_ptr<const std::vector<uint8_t>> data) {
        const size_t size = data->size();
        if (size > kMaxEntryBytes) return;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (key.modified.tv_sec > now.tv_sec - kSettleSeconds) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entry& e : m_entries) {
            if (e.key == key) return;
        }
        while (!m_entries.empty() && (m_entries.size() >= kEntries || m_totalBytes + size > kMaxTotalBytes)) {
            const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                                 [](const Entry& a, const Entry& b) { return a.used < b.used; });
            m_totalBytes -= oldest->data->size();
            m_entries.erase(oldest);
        }
        m_entries.push_back({key, format, std::move(data), ++m_clock});
        m_totalBytes += size;
    }

    size_t Hits() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hits;
    }

private:
    struct Entry {
        WaveKey key;
        WAVEFORMATEX format;
        std::shared_ptr<const std::vector<uint8_t>> data;
        uint64_t used;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    size_t m_totalBytes = 0;
    uint64_t m_clock = 0;
    size_t m_hits = 0;
};

// What m_pData points at for a data chunk of no bytes.
const BYTE kEmptyBytes[1] = {0};

WaveCache& RecentWaves() {
    static WaveCache cache;
    return cache;
}

}  // namespace

// ---------------------------------------------------------------------------
// CWaveFile

CWaveFile::CWaveFile() : m_pwfx(nullptr), m_pData(nullptr), m_dwSize(0) {}

CWaveFile::~CWaveFile() { Free(); }

HRESULT CWaveFile::Read(const std::string& strFileName) {
    Free();
    HMMIO hmmio = mmioOpenFile(strFileName);
    if (!hmmio) return E_FAIL;
    const WaveKey key = KeyOf(strFileName, hmmio->st);
    WAVEFORMATEX format{};
    std::shared_ptr<const std::vector<uint8_t>> kept;
    if (RecentWaves().Take(key, &format, &kept)) {
        mmioClose(hmmio);
        m_pwfx = new (std::nothrow) WAVEFORMATEX(format);
        if (!m_pwfx) return E_FAIL;
        m_pBytes = std::move(kept);
        m_pData = m_pBytes->empty() ? kEmptyBytes : m_pBytes->data();
        m_dwSize = static_cast<DWORD>(m_pBytes->size());
        return S_OK;
    }
    MMCKINFO ckRiff{};
    if (FAILED(ReadFormat(hmmio, &ckRiff))) {
        mmioClose(hmmio);
        return E_FAIL;
    }
    if (FAILED(ReadOpened(hmmio, &ckRiff))) return E_FAIL;
    try {
        RecentWaves().Keep(key, *m_pwfx, m_pBytes);
    } catch (const std::bad_alloc&) {
    }
    return S_OK;
}

size_t CWaveFile::CacheHits() { return RecentWaves().Hits(); }

HRESULT CWaveFile::ReadMemory(const uint8_t* data, size_t size) {
    Free();
    HMMIO hmmio = mmioOpenMemory(data, size);
    if (!hmmio) return E_FAIL;
    MMCKINFO ckRiff{};
    if (FAILED(ReadFormat(hmmio, &ckRiff))) {
        mmioClose(hmmio);
        return E_FAIL;
    }
    return ReadOpened(hmmio, &ckRiff);
}

HRESULT CWaveFile::Open(const std::string& strFileName, HMMIO* phmmio, MMCKINFO* pckRiff) {
    *phmmio = mmioOpenFile(strFileName);
    if (!*phmmio) return E_FAIL;
    if (FAILED(ReadFormat(*phmmio, pckRiff))) {
        mmioClose(*phmmio);
        *phmmio = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWaveFile::ReadFormat(HMMIO hmmio, MMCKINFO* pckRiff) {
    delete m_pwfx;
    m_pwfx = nullptr;

    hmmio->pos = 0;
    pckRiff->fccType = kFourccWave;
    if (mmioDescend(hmmio, pckRiff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return E_FAIL;

    MMCKINFO ckIn{};
    ckIn.ckid = kFourccFmt;
    if (mmioDescend(hmmio, &ckIn, pckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
    // The chunk itself must hold the 16 bytes (not the chunk behind it).
    if (ckIn.cksize < 16) return E_FAIL;
    uint8_t bytes[16];
    if (mmioRead(hmmio, bytes, sizeof bytes) != sizeof bytes) return E_FAIL;

    m_pwfx = new (std::nothrow) WAVEFORMATEX;
    if (!m_pwfx) return E_FAIL;
    std::memcpy(m_pwfx, bytes, sizeof bytes);
    m_pwfx->cbSize = 0;
    // A format with no channels or no block size describes no samples at all.
    if (m_pwfx->channels == 0 || m_pwfx->blockAlign == 0) {
        delete m_pwfx;
        m_pwfx = nullptr;
        return E_FAIL;
    }
    mmioAscend(hmmio, &ckIn);
    return S_OK;
}

HRESULT CWaveFile::DescendData(HMMIO hmmio, MMCKINFO* pckData, MMCKINFO* pckRiff) {
    pckData->ckid = kFourccData;
    if (mmioDescend(hmmio, pckData, pckRiff, MMIO_FINDCHUNK, true) != MMSYSERR_NOERROR)
        return E_FAIL;
    return S_OK;
}

HRESULT CWaveFile::ReadData(HMMIO hmmio, DWORD dwSize, BYTE* pDest) {
    m_dwSize = static_cast<DWORD>(mmioRead(hmmio, pDest, dwSize));
    return S_OK;
}

HRESULT CWaveFile::ReadOpened(HMMIO hmmio, MMCKINFO* pckRiff) {
    MMCKINFO ckData{};
    if (SUCCEEDED(DescendData(hmmio, &ckData, pckRiff))) {
        // A chunk stated longer than the file keeps the bytes that are there.
        const uint64_t there = hmmio->size > hmmio->pos ? hmmio->size - hmmio->pos : 0;
        const auto size = static_cast<DWORD>(std::min<uint64_t>({ckData.cksize, there, kMaxWaveDataBytes}));
        std::shared_ptr<std::vector<uint8_t>> bytes;
        try {
            bytes = std::make_shared<std::vector<uint8_t>>(size);
        } catch (const std::bad_alloc&) {
            bytes.reset();
        }
        if (bytes) {
            ReadData(hmmio, size, bytes->data());
            mmioClose(hmmio);
            bytes->resize(m_dwSize);
            m_pBytes = std::move(bytes);
            m_pData = m_dwSize ? m_pBytes->data() : kEmptyBytes;
            return S_OK;
        }
    }
    mmioClose(hmmio);
    delete m_pwfx;
    m_pwfx = nullptr;
    return E_FAIL;
}

void CWaveFile::Free() {
    m_pBytes.reset();
    m_pData = nullptr;
    m_dwSize = 0;
    delete m_pwfx;
    m_pwfx = nullptr;
}

// ---------------------------------------------------------------------------
// The sound device

HRESULT CreateSoundDevice(HWND hWnd) {
    std::unique_ptr<plat::SoundDevice> device;
    if (FAILED(plat::Audio().CreateSoundDevice(&device)) || !device) return E_FAIL;
    g_pDirectSound = std::move(device);
    if (FAILED(g_pDirectSound->SetCooperativeLevel(hWnd))) return E_FAIL;
    return S_OK;
}

void ReleaseSoundDevice() { g_pDirectSound.reset(); }

// ---------------------------------------------------------------------------
// CSound

CSound::CSound() : m_bPlaying(0), m_nAge(0), m_pObserver(nullptr) {}

CSound::~CSound() { m_pBuffer.reset(); }

void CSound::Load(const std::string& strFileName) {
    m_strFileName = strFileName;
    CWaveFile wave;
    if (FAILED(wave.Read(strFileName))) {
        wave.Free();
        return;
    }
    CreateBuffer(&wave);
    wave.Free();
}

void CSound::Warm(const std::string& strFileName) {
    if (!g_pDirectSound) return;
    struct Quiet {
        Quiet() { g_bWarming = true; }
        ~Quiet() { g_bWarming = false; }
    } quiet;
    // The buffer goes again; the reader's store and the mixer's conversion
    // cache keep what it made.
    CSound sound;
    sound.Load(strFileName);
}

HRESULT CSound::CreateBuffer(CWaveFile* pWaveFile) {
    if (!g_pDirectSound) return E_FAIL;
    if (!pWaveFile || !pWaveFile->m_pwfx || !pWaveFile->m_pData || !pWaveFile->m_pBytes) return E_FAIL;
    m_pBuffer.reset();
    const HRESULT hr = g_pDirectSound->CreateSoundBuffer(*pWaveFile->m_pwfx, pWaveFile->m_dwSize, &m_pBuffer);
    if (FAILED(hr) || !m_pBuffer) {
        if (hr == E_OUTOFMEMORY) ReportSilent(m_strFileName, "too large for the sound memory");
        m_pBuffer.reset();
        return E_FAIL;
    }
    // The buffer may share the bytes read (with the reader's store, and the
    // mixer's conversion cache) rather than copy them.
    if (FAILED(m_pBuffer->Fill(pWaveFile->m_pBytes))) {
        m_pBuffer.reset();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CSound::Play(BOOL bLooping) {
    if (m_pObserver) m_pObserver->OnSoundPlayed(m_strFileName, bLooping);
    if (!m_pBuffer) return E_FAIL;
    if (FAILED(m_pBuffer->Play(bLooping != 0))) return E_FAIL;
    m_bPlaying = 1;
    return S_OK;
}

HRESULT CSound::Stop() {
    if (!m_pBuffer) return E_FAIL;
    if (!m_bPlaying) return S_OK;
    m_bPlaying = 0;
    m_pBuffer->Stop();
    m_pBuffer->SetCurrentPosition(0);
    return S_OK;
}
