// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The display: 640x480 8-bit screen with one back buffer, one surface per
// loaded picture, colour keys, rectangle copies onto the back buffer, a
// 256-colour palette and the flip.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class CBmpImage;

constexpr int MAX_SURFACES = 100;

// Bound on every lost-surface / still-drawing retry loop.
constexpr int kDisplayRetryLimit = 16;

// A picture that got no surface: its file name as loaded, why in plain
// English, and whether no file of that name was there at all.
struct PictureFailure {
    std::string strFile;
    std::string strReason;
    bool bNotFound = false;
};
// Every such picture of this process, in load order, so that the program can
// name them (and the folder searched) once the start-up has given up.
const std::vector<PictureFailure>& PictureFailures();
void ClearPictureFailures();

// Hears of what each frame shows, for outlines the platform draws over the
// presented frame: every picture drawn into the back buffer and the flip
// that shows them. Observing changes nothing of the game.
class CDrawObserver {
public:
    virtual ~CDrawObserver() = default;
    // Picture nId's rectangle rc was drawn with its top left at (x, y).
    // Blits that drew nothing are left out.
    virtual void OnDrawn(int nId, int x, int y, const RECT& rc) = 0;
    // The back buffer is about to be shown (before the flip).
    virtual void OnFlip() = 0;
};

class CDD {
public:
    explicit CDD(HWND hWnd);
    ~CDD();
    CDD(const CDD&) = delete;
    CDD& operator=(const CDD&) = delete;

    BOOL Create();
    BOOL CreatePrimarySurface();
    BOOL ClearSurface(plat::Surface* pSurface);
    // Loads the BMP file as picture nId (0..99) and copies it into a surface
    // of its own; only 8-bit, uncompressed, bottom-up pictures get one.
    // Throws CFileException when the file cannot be opened. Every picture
    // that gets no surface is counted in m_nFailedPictures and noted in
    // PictureFailures().
    BOOL LoadSurface(int nId, const std::string& strFileName);
    BOOL CopyImageToSurface(plat::Surface* pSurface, CBmpImage* pImage);
    void SetColorKey(int nId, int nHigh, int nLow);
    BOOL SetPalette(CBmpImage* pImage);
    // Copies *pRect of picture nId to (x, y) on the back buffer; draws nothing
    // and returns FALSE for a rectangle reaching outside either surface.
    BOOL Blit(int nId, int x, int y, const RECT* pRect);
    void Flip();
    // After a loss: restores the lost picture surfaces and copies their
    // pictures in again (Flip calls it when it finds the display lost).
    void RestorePictures();

    std::unique_ptr<plat::Display> m_pDD;
    std::unique_ptr<plat::PrimarySurface> m_pPrimary;
    plat::Surface* m_pBack;  // owned by m_pPrimary
    // The palette set on the primary; null when none.
    std::unique_ptr<plat::PaletteEntry[]> m_pPalette;
    std::unique_ptr<plat::Surface> m_pSurface[MAX_SURFACES];
    CBmpImage* m_pImage[MAX_SURFACES];  // owned
    BOOL m_bColorKey[MAX_SURFACES];
    BOOL m_bReady;
    HWND m_hWnd;
    int m_nSurfaces;
    int m_nFailedPictures;  // LoadSurface calls that gave no surface
    CDrawObserver* m_pDrawObserver = nullptr;  // not owned; null for none
};
