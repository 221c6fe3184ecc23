#include "sound/CSound.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

std::unique_ptr<plat::SoundDevice> g_pDirectSound;
SoundPlayObserver g_pSoundPlayObserver = nullptr;

// ---------------------------------------------------------------------------
// RIFF reading over a whole file held in memory

struct MMIOFile {
    std::vector<uint8_t> owned;  // the file's bytes (file reads)
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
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

// A WAV file larger than this is not read at all, and a data chunk stated
// larger than kMaxWaveDataBytes gets a block of that many bytes: a forged size
// must not make us allocate gigabytes. 64 MiB is over six minutes of 16-bit
// stereo at 44.1 kHz.
constexpr size_t kMaxWaveFileBytes = 256u << 20;
constexpr DWORD kMaxWaveDataBytes = 64u << 20;

DWORD ReadLE32(const uint8_t* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

HMMIO mmioOpenFile(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return nullptr;
    auto file = std::make_unique<MMIOFile>();
    struct stat st;
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              uint64_t(st.st_size) <= kMaxWaveFileBytes;
    if (ok) {
        file->owned.resize(size_t(st.st_size));
        ok = std::fread(file->owned.data(), 1, file->owned.size(), f) == file->owned.size();
    }
    std::fclose(f);
    if (!ok) return nullptr;
    file->data = file->owned.data();
    file->size = file->owned.size();
    return file.release();
}

HMMIO mmioOpenMemory(const uint8_t* data, size_t size) {
    if (!data && size) return nullptr;
    if (size > kMaxWaveFileBytes) return nullptr;
    auto* file = new MMIOFile;
    file->data = data;
    file->size = size;
    return file;
}

void mmioClose(HMMIO hmmio) { delete hmmio; }

// Copies up to `count` bytes from the read position; returns how many.
size_t mmioRead(HMMIO hmmio, void* dest, size_t count) {
    const size_t n = hmmio->pos < hmmio->size ? std::min(count, hmmio->size - hmmio->pos) : 0;
    if (n) std::memcpy(dest, hmmio->data + hmmio->pos, n);
    hmmio->pos += n;
    return n;
}

// Searches from the read position for a chunk: MMIO_FINDRIFF for a "RIFF"
// chunk of form type ck->fccType, MMIO_FINDCHUNK for a chunk of id ck->ckid.
// The search stays inside the parent chunk (or the file) and skips other
// chunks by their sizes plus the pad byte of an odd size; every step moves
// forward by at least a chunk header, so forged sizes end the search. A found
// chunk must end inside the parent, unless mayRunShort (the data chunk, whose
// missing tail is read as silence). On success the position is at the chunk's
// data (after the form type of a RIFF or LIST chunk).
UINT mmioDescend(HMMIO hmmio, MMCKINFO* ck, const MMCKINFO* parent, UINT flags,
                 bool mayRunShort = false) {
    uint64_t end = hmmio->size;
    if (parent) end = std::min(end, uint64_t{parent->dwDataOffset} + parent->cksize);
    uint64_t pos = hmmio->pos;
    for (;;) {
        if (pos + 8 > end) return MMIOERR_CHUNKNOTFOUND;
        const uint8_t* header = hmmio->data + pos;
        const DWORD id = ReadLE32(header);
        const DWORD size = ReadLE32(header + 4);
        const uint64_t dataOffset = pos + 8;
        const uint64_t chunkEnd = dataOffset + size;
        const bool hasForm = (id == kFourccRiff || id == kFourccList) && size >= 4 &&
                             dataOffset + 4 <= end;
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
            hmmio->pos = size_t(dataOffset + (hasForm ? 4 : 0));
            return MMSYSERR_NOERROR;
        }
        if (chunkEnd > end) return MMIOERR_CHUNKNOTFOUND;
        pos = chunkEnd + (size & 1);
    }
}

// Moves to the end of the chunk, past its pad byte.
void mmioAscend(HMMIO hmmio, const MMCKINFO* ck) {
    hmmio->pos = size_t(uint64_t{ck->dwDataOffset} + ck->cksize + (ck->cksize & 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// CWaveFile

CWaveFile::CWaveFile() : m_pwfx(nullptr), m_pData(nullptr), m_dwSize(0) {}

CWaveFile::~CWaveFile() { Free(); }

HRESULT CWaveFile::Read(const std::string& strFileName) {
    Free();
    HMMIO hmmio = nullptr;
    MMCKINFO ckRiff{};
    if (FAILED(Open(strFileName, &hmmio, &ckRiff))) return E_FAIL;
    return ReadOpened(hmmio, &ckRiff);
}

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
    const size_t got = mmioRead(hmmio, pDest, dwSize);
    // Bytes the file does not have are silence: 0x80 for unsigned 8-bit
    // samples, 0 otherwise.
    const BYTE silence = (m_pwfx && m_pwfx->bitsPerSample == 8) ? 0x80 : 0;
    if (got < dwSize) std::memset(pDest + got, silence, dwSize - got);
    return S_OK;
}

HRESULT CWaveFile::ReadOpened(HMMIO hmmio, MMCKINFO* pckRiff) {
    MMCKINFO ckData{};
    if (SUCCEEDED(DescendData(hmmio, &ckData, pckRiff))) {
        const DWORD size = std::min(ckData.cksize, kMaxWaveDataBytes);
        m_pData = new (std::nothrow) BYTE[size ? size : 1];
        if (m_pData) {
            ReadData(hmmio, size, m_pData);
            m_dwSize = size;
            mmioClose(hmmio);
            return S_OK;
        }
    }
    mmioClose(hmmio);
    delete m_pwfx;
    m_pwfx = nullptr;
    return E_FAIL;
}

void CWaveFile::Free() {
    delete[] m_pData;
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

CSound::CSound() : m_bPlaying(0), m_nAge(0) {}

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

HRESULT CSound::CreateBuffer(CWaveFile* pWaveFile) {
    if (!g_pDirectSound) return E_FAIL;
    if (!pWaveFile || !pWaveFile->m_pwfx || !pWaveFile->m_pData) return E_FAIL;
    m_pBuffer.reset();
    if (FAILED(g_pDirectSound->CreateSoundBuffer(*pWaveFile->m_pwfx, pWaveFile->m_dwSize, &m_pBuffer)) ||
        !m_pBuffer) {
        m_pBuffer.reset();
        return E_FAIL;
    }
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t size1 = 0;
    uint32_t size2 = 0;
    if (FAILED(m_pBuffer->Lock(0, pWaveFile->m_dwSize, &region1, &size1, &region2, &size2)) ||
        !region1) {
        m_pBuffer.reset();
        return E_FAIL;
    }
    const uint32_t bytes = std::min<uint32_t>(pWaveFile->m_dwSize, size1);
    std::memcpy(region1, pWaveFile->m_pData, bytes);
    m_pBuffer->Unlock(region1, bytes, nullptr, 0);
    return S_OK;
}

HRESULT CSound::Play(BOOL bLooping) {
    if (g_pSoundPlayObserver) g_pSoundPlayObserver(m_strFileName, bLooping);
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
