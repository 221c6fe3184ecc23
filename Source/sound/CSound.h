// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sound: the one sound device, CSound (one static buffer holding one WAV's
// samples) and CWaveFile (the RIFF WAVE reader used while a CSound loads).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

using WAVEFORMATEX = plat::WaveFormat;

// The one sound device, shared by every CSound; null until created.
extern std::unique_ptr<plat::SoundDevice> g_pDirectSound;

HRESULT CreateSoundDevice(HWND hWnd);
void ReleaseSoundDevice();

// Hears of every Play call of the sounds it is given to (CSound::m_pObserver),
// with the sound's file name: a run's session lists them in the trace.
class CSoundObserver {
public:
    virtual ~CSoundObserver() = default;
    virtual void OnSoundPlayed(const std::string& strFileName, BOOL bLooping) = 0;
};

// A chunk record of the RIFF reader.
struct MMCKINFO {
    DWORD ckid;
    DWORD cksize;
    DWORD fccType;
    DWORD dwDataOffset;  // offset of the chunk's data in the file
    DWORD dwFlags;
};

// An open RIFF file (read through a window of its bytes) or bytes in memory,
// with a read position.
struct MMIOFile;
using HMMIO = MMIOFile*;

class CWaveFile {
public:
    CWaveFile();
    ~CWaveFile();
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Reads the "fmt " and "data" chunks of a RIFF WAVE file. Every chunk but
    // "data" must lie inside its parent; of a "data" chunk that runs past the
    // end of the file the bytes that are there are kept (at most 64 MiB).
    // Files over 256 MiB and anything but a regular file (a named pipe, a
    // device) are not read, with one line on standard error naming the
    // file. The file is opened at every Read; an unchanged small file read
    // lately is taken apart from what was kept of it.
    HRESULT Read(const std::string& strFileName);
    // Reads answered from what was kept of an unchanged file.
    static size_t CacheHits();
    // Reads from bytes already in memory (fuzzing, tests).
    HRESULT ReadMemory(const uint8_t* data, size_t size);
    HRESULT Open(const std::string& strFileName, HMMIO* phmmio, MMCKINFO* pckRiff);
    HRESULT ReadFormat(HMMIO hmmio, MMCKINFO* pckRiff);
    HRESULT DescendData(HMMIO hmmio, MMCKINFO* pckData, MMCKINFO* pckRiff);
    // Reads up to dwSize bytes; m_dwSize becomes the count that arrived.
    HRESULT ReadData(HMMIO hmmio, DWORD dwSize, BYTE* pDest);
    void Free();

    WAVEFORMATEX* m_pwfx;
    // The samples read (m_dwSize bytes), held by m_pBytes, which the reader's
    // store and the sound buffers made from it may share: read only.
    const BYTE* m_pData;
    DWORD m_dwSize;
    std::shared_ptr<const std::vector<uint8_t>> m_pBytes;

private:
    HRESULT ReadOpened(HMMIO hmmio, MMCKINFO* pckRiff);
};

class CSound {
public:
    CSound();
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    void Load(const std::string& strFileName);
    // Reads and converts a sound that the game loads later by name, so that
    // its first load finds the bytes and the samples already made (the file
    // is opened again then, and read again if it changed). Tells nobody and
    // says nothing: a file that cannot be read is the later load's business.
    static void Warm(const std::string& strFileName);
    // A sound the device has no memory left for stays silent, with one line
    // on standard error naming its file.
    HRESULT CreateBuffer(CWaveFile* pWaveFile);
    // Tells the observer first (also when the sound is silent), then plays.
    HRESULT Play(BOOL bLooping);
    HRESULT Stop();

    std::unique_ptr<plat::SoundBuffer> m_pBuffer;
    BOOL m_bPlaying;
    int m_nAge;
    // The file this sound was loaded from (kept for the trace, also when the
    // load failed).
    std::string m_strFileName;
    // Hears of each Play call; null for nobody.
    CSoundObserver* m_pObserver;
};
