// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/CDD.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/CBmpImage.h"
#include "framework/framework.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kScreenBits = 8;

bool ValidId(int nId) { return nId >= 0 && nId < MAX_SURFACES; }

std::vector<PictureFailure>& Failures() {
    static std::vector<PictureFailure> failures;
    return failures;
}

// Runs `attempt` (a lock or a flip) again, at most kDisplayRetryLimit times in
// all, while it reports a surface still drawing, or a lost one -- then after
// `recover`. Any other result ends the tries and is returned.
template <typename Attempt, typename Recover>
HRESULT RetryWhileLostOrDrawing(Attempt attempt, Recover recover) {
    HRESULT hr = E_FAIL;
    for (int tries = 0; tries < kDisplayRetryLimit; ++tries) {
        hr = attempt();
        if (hr == DDERR_SURFACELOST) {
            recover();
            continue;
        }
        if (hr != DDERR_WASSTILLDRAWING) break;
    }
    return hr;
}

}  // namespace

const std::vector<PictureFailure>& PictureFailures() { return Failures(); }
void ClearPictureFailures() { Failures().clear(); }

CDD::CDD(HWND hWnd)
    : m_pBack(nullptr),
      m_pImage{},
      m_bColorKey{},
      m_bReady(FALSE),
      m_hWnd(hWnd),
      m_nSurfaces(0),
      m_nFailedPictures(0) {}

CDD::~CDD() {
    m_pPalette.reset();
    // Every table entry, not only those below m_nSurfaces: a picture loaded
    // under an id the caller did not count is still ours to free.
    for (int i = 0; i < MAX_SURFACES; ++i) {
        m_pSurface[i].reset();
        delete m_pImage[i];
        m_pImage[i] = nullptr;
    }
    m_pBack = nullptr;
    m_pPrimary.reset();
    m_pDD.reset();
}

BOOL CDD::Create() {
    if (FAILED(plat::Video().CreateDisplay(&m_pDD)) || !m_pDD) {
        m_pDD.reset();
        AfxMessageBox("Failed DirectDrawCreateEX");
        return FALSE;
    }
    if (m_pDD->SetCooperativeLevel(m_hWnd) != S_OK) {
        AfxMessageBox("SetCooperativeLevel");
        return FALSE;
    }
    if (m_pDD->SetDisplayMode(kScreenWidth, kScreenHeight, kScreenBits) != S_OK) {
        AfxMessageBox("SetDisplayMode");
        return FALSE;
    }
    if (!CreatePrimarySurface()) {
        AfxMessageBox("CreatePrimarySurface");
        return FALSE;
    }
    m_bReady = ClearSurface(m_pBack);
    if (!m_bReady) {
        AfxMessageBox("Clear");
        return FALSE;
    }
    return m_bReady;
}

BOOL CDD::CreatePrimarySurface() {
    if (!m_pDD) return FALSE;
    if (m_pDD->CreatePrimarySurface(&m_pPrimary) != S_OK || !m_pPrimary) {
        m_pPrimary.reset();
        return FALSE;
    }
    plat::Surface* back = nullptr;
    if (m_pPrimary->GetBackBuffer(&back) != S_OK || !back) {
        AfxMessageBox("Backbuffer");
        return FALSE;
    }
    m_pBack = back;
    return TRUE;
}

BOOL CDD::ClearSurface(plat::Surface* pSurface) {
    if (!pSurface) return FALSE;
    plat::LockedRect locked;
    const HRESULT hr = RetryWhileLostOrDrawing([&] { return pSurface->Lock(&locked); }, [this] {
        if (m_pPrimary) m_pPrimary->Restore();
    });
    if (hr != S_OK || !locked.bits) return FALSE;
    std::memset(locked.bits, 0, size_t(locked.pitch) * size_t(locked.height));
    pSurface->Unlock();
    return TRUE;
}

BOOL CDD::LoadSurface(int nId, const std::string& strFileName) {
    if (!ValidId(nId)) return FALSE;
    auto fail = [&](std::string reason, bool bNotFound = false) {
        ++m_nFailedPictures;
        Failures().push_back(PictureFailure{strFileName, std::move(reason), bNotFound});
        return FALSE;
    };
    // A file that cannot be opened throws CFileException out of here.
    CBmpImage* image = nullptr;
    try {
        image = new CBmpImage(strFileName);
    } catch (const CFileException& e) {
        struct stat st;
        fail(e.cause, ::stat(strFileName.c_str(), &st) != 0 && errno == ENOENT);
        throw;
    }
    delete m_pImage[nId];
    m_pImage[nId] = image;
    m_pSurface[nId].reset();
    // Only a picture whose 8-bit rows can be copied gets a surface; a failed
    // load (0 x 0) or a picture of another kind gets none, so it never draws.
    if (!image->IsDrawable8Bit()) return fail(image->DrawableProblem());
    if (!m_pDD) return fail("there is no display to hold it");
    if (m_pDD->CreateSurface(image->GetWidth(), image->GetHeight(), &m_pSurface[nId]) != S_OK ||
        !m_pSurface[nId]) {
        m_pSurface[nId].reset();
        return fail("the display could not make a surface of " + std::to_string(image->GetWidth()) +
                    " x " + std::to_string(image->GetHeight()) + " pixels");
    }
    if (!CopyImageToSurface(m_pSurface[nId].get(), image)) return fail("it could not be copied into its surface");
    // The surface holds the pixels now; the image keeps its headers and
    // colour table, and reads the rows again should the surface lose them.
    image->ReleaseBits();
    return TRUE;
}

BOOL CDD::CopyImageToSurface(plat::Surface* pSurface, CBmpImage* pImage) {
    if (!pSurface || !pImage || !pImage->IsDrawable8Bit()) return FALSE;
    // A picture that gave its rows to its surface reads them again for the
    // copy, and gives them up after it.
    if (pImage->BitsReleased()) {
        if (!pImage->ReloadBits()) {
            std::fprintf(stderr, "pexa: %s: could not be read again (%s); its surface keeps what it holds\n",
                         pImage->m_strFileName.c_str(), pImage->m_strReason.c_str());
            return FALSE;
        }
        const BOOL copied = CopyImageToSurface(pSurface, pImage);
        pImage->ReleaseBits();
        return copied;
    }
    plat::LockedRect locked;
    const HRESULT hr = RetryWhileLostOrDrawing([&] { return pSurface->Lock(&locked); }, [this, pSurface] {
        if (m_pPrimary) m_pPrimary->Restore();
        ClearSurface(m_pBack);
        // The picture surface may itself be the lost one.
        pSurface->Restore();
    });
    if (hr != S_OK || !locked.bits) return FALSE;

    const size_t stride = (size_t(pImage->GetWidth()) + 3) & ~size_t{3};
    const int rows = std::min(pImage->GetHeight(), locked.height);
    const size_t rowBytes = size_t(std::min(pImage->GetWidth(), locked.width));
    // The last row stored is the picture's top row.
    const BYTE* src = pImage->GetBits() + size_t(pImage->GetHeight() - 1) * stride;
    BYTE* dst = locked.bits;
    for (int y = 0; y < rows; ++y) {
        std::memcpy(dst, src, rowBytes);
        dst += locked.pitch;
        src -= stride;
    }
    pSurface->Unlock();
    return TRUE;
}

void CDD::SetColorKey(int nId, int nHigh, int nLow) {
    if (!ValidId(nId)) return;
    if (m_pSurface[nId])
        m_pSurface[nId]->SetColorKey(static_cast<uint8_t>(nLow), static_cast<uint8_t>(nHigh));
    m_bColorKey[nId] = 1;
}

BOOL CDD::SetPalette(CBmpImage* pImage) {
    const BYTE* table = pImage ? pImage->GetColorTable() : nullptr;
    if (!pImage || pImage->GetNumColors() != 256 || !table) {
        m_pPalette.reset();
        return FALSE;
    }
    m_pPalette = std::make_unique<plat::PaletteEntry[]>(256);
    for (int i = 0; i < 256; ++i) {
        m_pPalette[i].red = table[4 * i + 2];
        m_pPalette[i].green = table[4 * i + 1];
        m_pPalette[i].blue = table[4 * i + 0];
        m_pPalette[i].flags = 0;
    }
    if (!m_pPrimary) return FALSE;
    return m_pPrimary->SetPalette(m_pPalette.get()) == S_OK ? TRUE : FALSE;
}

BOOL CDD::Blit(int nId, int x, int y, const RECT* pRect) {
    if (!ValidId(nId) || !pRect || !m_pBack || !m_pSurface[nId]) return FALSE;
    const HRESULT hr = plat::Blit(*m_pBack, x, y, *m_pSurface[nId], *pRect, m_bColorKey[nId] == 1);
    if (!SUCCEEDED(hr)) return FALSE;
    if (m_pDrawObserver) m_pDrawObserver->OnDrawn(nId, x, y, *pRect);
    return TRUE;
}

void CDD::Flip() {
    if (!m_pPrimary) return;
    if (m_pDrawObserver) m_pDrawObserver->OnFlip();
    RetryWhileLostOrDrawing([this] { return m_pPrimary->Flip(); },
                            [this] {
                                m_pPrimary->Restore();
                                RestorePictures();
                            });
}

void CDD::RestorePictures() {
    // A loss takes every surface; the pictures are copied in again from
    // their images (which read their files again for it).
    for (int i = 0; i < MAX_SURFACES; ++i) {
        if (!m_pSurface[i] || !m_pImage[i]) continue;
        plat::LockedRect probe;
        const HRESULT hr = m_pSurface[i]->Lock(&probe);
        if (hr == S_OK) {
            m_pSurface[i]->Unlock();
            continue;
        }
        if (hr != DDERR_SURFACELOST) continue;
        if (SUCCEEDED(m_pSurface[i]->Restore())) CopyImageToSurface(m_pSurface[i].get(), m_pImage[i]);
    }
}
