// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One Windows BMP file held in memory: file header, info header, colour table
// and pixel rows, loaded in the constructor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/FileException.h"
#include "platform/wintypes.h"

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The palette object made from the colour table (owned by the image).
struct CPalette {
    std::unique_ptr<PALETTEENTRY[]> entries;
    int count = 0;
};

// The largest picture taken: neither side over kBmpMaxSide pixels, the pixel
// rows at most kBmpMaxPixelBytes, the whole file at most kBmpMaxFileBytes
// (room for a long info header and a full colour table besides). The game's
// largest picture is 304 x 2356. Anything larger is refused with the
// cannot-read message before its pixels are read.
constexpr int kBmpMaxSide = 4096;
constexpr uint64_t kBmpMaxPixelBytes = uint64_t{16} << 20;
constexpr uint64_t kBmpMaxFileBytes = kBmpMaxPixelBytes + (uint64_t{64} << 10);

class CBmpImage {
public:
    explicit CBmpImage(std::string strFileName);
    // Loads from bytes already in memory (fuzzing, tests); no file is opened.
    CBmpImage(std::string strFileName, const uint8_t* data, size_t size);
    ~CBmpImage();
    CBmpImage(const CBmpImage&) = delete;
    CBmpImage& operator=(const CBmpImage&) = delete;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetNumColors() const { return m_nNumColors; }
    // The GetNumColors() entries (blue, green, red, reserved) at block offset
    // 40; null when the block does not hold them all.
    const BYTE* GetColorTable() const;
    const BYTE* GetBits() const { return m_pBits; }
    int GetPaletteSize() const { return m_nNumColors * 4; }
    // True when the picture holds 8-bit, uncompressed, bottom-up pixel rows
    // (inside the loaded block, as every loaded picture's rows are): the only
    // pictures the display copies.
    bool IsDrawable8Bit() const;
    // Why the display cannot copy this picture, in plain English (the load's
    // failure, the bit depth, the compression); empty when it can.
    std::string DrawableProblem() const;

    // Once a surface holds the pixel rows the image need not: ReleaseBits
    // gives them up (the block keeps the headers and the colour table;
    // GetBits is then null), ReloadBits reads them again from the file for
    // a copy into a surface that lost its pixels. Pictures read from a file
    // only. ReloadBits fails, without a message box, when the file no longer
    // gives the same picture (headers and colour table); why is in
    // m_strReason.
    bool ReleaseBits();
    bool ReloadBits();
    bool BitsReleased() const { return m_bBitsReleased; }

    BOOL LoadBmpFile();
    int CalcNumColors();
    BOOL CreateImagePalette();
    BYTE* FindBits();

    int m_nWidth;
    int m_nHeight;
    int m_nNumColors;
    char m_szError[80];
    CPalette* m_pImagePalette;
    std::string m_strFileName;
    BYTE* m_pBits;
    BITMAPFILEHEADER m_bmfh;
    BITMAPINFOHEADER* m_pbmih;
    BITMAPINFO* m_pbmi;
    void* m_hLogPal;  // the logical palette block (owned)
    LOGPALETTE* m_pLogPal;
    void* m_hDIB;  // everything of the file after its first 14 bytes (owned)
    BYTE* m_pDIB;
    size_t m_nDIBSize;  // bytes in the loaded block, 0 when none
    std::string m_strReason;  // the last load failure in plain English

private:
    CBmpImage(std::string strFileName, const uint8_t* data, size_t size, bool bFromMemory, bool bQuiet = false);
    // Formats the message into m_szError, cut at a whole UTF-8 character.
    void Fail(const char* format, std::string reason);
    const uint8_t* m_pSource;  // the in-memory bytes (memory constructor)
    size_t m_nSourceSize;
    bool m_bFromMemory;  // read m_pSource instead of opening m_strFileName
    bool m_bBitsReleased = false;
    // Bytes of the block before the pixel rows (headers, colour table).
    size_t HeaderBytes() const { return m_pBits ? size_t(m_pBits - m_pDIB) : m_nDIBSize; }
};
