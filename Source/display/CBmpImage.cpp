// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/CBmpImage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/RegularFile.h"
#include "framework/framework.h"

namespace {

constexpr WORD kBmpMagic = 0x4D42;  // "BM"
constexpr size_t kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);

const char kMsgHeader[] = "%s BMPHEADER를 읽을 수없습니다.";
const char kMsgNotBmp[] = "%s BMP 파일이 아닙니다.";
const char kMsgNoMemory[] = "%s 메모리가 부족합니다.";
const char kMsgRead[] = "%s 파일을 읽을 수없습니다.";
const char kMsgPaletteMemory[] = "%s palette 메모리가 부족합니다.";

// The colour-count rule: biClrUsed when set, else 2, 16 or 256 for 1-, 4- and
// 8-bit pictures, else none.
uint32_t ColorCount(const BITMAPINFOHEADER& bih) {
    if (bih.biClrUsed != 0) return bih.biClrUsed;
    switch (bih.biBitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

const char* CompressionName(DWORD compression) {
    switch (compression) {
        case 1: return "RLE8";
        case 2: return "RLE4";
        case 3: return "bit fields";
        default: return nullptr;
    }
}

// The reason given for a compressed picture.
std::string CompressedReason(DWORD compression) {
    const char* name = CompressionName(compression);
    return std::string("compressed (") + (name ? name : "compression " + std::to_string(compression)) +
           "); only uncompressed pictures can be shown";
}

// Why a picture of this header is too large to take, or null.
const char* TooLarge(const BITMAPINFOHEADER& bih) {
    if (bih.biWidth <= 0 || bih.biHeight <= 0) return nullptr;  // refused later
    const uint64_t stride = (uint64_t(uint32_t(bih.biWidth)) * bih.biBitCount + 31) / 32 * 4;
    if (bih.biWidth > kBmpMaxSide || bih.biHeight > kBmpMaxSide ||
        stride * uint64_t(uint32_t(bih.biHeight)) > kBmpMaxPixelBytes)
        return "larger than a picture may be (4096 x 4096 pixels, 16 MiB of pixel rows)";
    return nullptr;
}

// Why a header of this length is not read, or empty. Every field is read at
// its place in the 40-byte Windows info header and the colour table at block
// offset 40; in a file whose header is shorter (the 12-byte OS/2 core header,
// the 16- to 39-byte ones) those places hold the colour table and the pixel
// rows start before offset 40 + 4 * colours, so nothing read there would be
// the picture's, and a block cut at its pixel rows would end inside the
// table.
std::string ShortHeader(const BITMAPINFOHEADER& bih) {
    if (bih.biSize >= kInfoHeaderBytes) return {};
    return "its info header is " + std::to_string(bih.biSize) + " bytes; only pictures with the " +
           std::to_string(kInfoHeaderBytes) + "-byte Windows info header or a longer one can be read";
}

// A refusal: the message box text and the reason in plain English.
struct Problem {
    const char* message;
    std::string reason;
};

// Why the header and block cannot describe a picture we may read, or a null
// message. Every size is computed in 64 bits against the block's length, so
// nothing read later (colour table, pixel rows) can lie outside the block.
Problem CheckBlock(const BYTE* block, size_t size) {
    if (size < kInfoHeaderBytes) return {kMsgRead, "the file ends inside its info header"};
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, block, sizeof bih);
    if (std::string why = ShortHeader(bih); !why.empty()) return {kMsgRead, std::move(why)};
    if (bih.biHeight < 0) return {kMsgNotBmp, "its rows are stored top row first (negative height)"};
    if (bih.biWidth <= 0 || bih.biHeight <= 0) return {kMsgNotBmp, "its width or height is not positive"};
    const uint32_t colors = ColorCount(bih);
    const uint64_t maxColors = bih.biBitCount < 8 ? (uint64_t{1} << bih.biBitCount) : 256;
    if (colors > maxColors) return {kMsgNotBmp, "its colour table is longer than its bit depth allows"};
    // The colour table sits right behind a 40-byte header.
    if (kInfoHeaderBytes + uint64_t{colors} * 4 > size) return {kMsgRead, "the file ends inside its colour table"};
    if (const char* why = TooLarge(bih)) return {kMsgRead, why};
    // The pixel rows start at biSize + 4 * colours, each row the width's bits
    // rounded up to 4 bytes.
    const uint64_t rowBits = uint64_t(uint32_t(bih.biWidth)) * bih.biBitCount;
    const uint64_t stride = (rowBits + 31) / 32 * 4;
    const uint64_t bitsOffset = uint64_t{bih.biSize} + uint64_t{colors} * 4;
    // Compressed rows are shorter than the block expects of rows stored whole.
    const std::string shortRows = bih.biCompression != 0 ? CompressedReason(bih.biCompression)
                                                         : "the file ends before the last of its pixel rows";
    if (bitsOffset > size) return {kMsgRead, shortRows};
    const uint64_t room = size - bitsOffset;
    if (stride != 0 && uint64_t(uint32_t(bih.biHeight)) > room / stride) return {kMsgRead, shortRows};
    return {nullptr, {}};
}

// Reads up to `count` bytes at the file's position; how many arrived.
size_t ReadFull(int fd, void* dest, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, static_cast<BYTE*>(dest) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

// Closes the descriptor it holds.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

CBmpImage::CBmpImage(std::string strFileName)
    : CBmpImage(std::move(strFileName), nullptr, 0, false) {}

CBmpImage::CBmpImage(std::string strFileName, const uint8_t* data, size_t size)
    : CBmpImage(std::move(strFileName), data, size, true) {}

CBmpImage::CBmpImage(std::string strFileName, const uint8_t* data, size_t size, bool bFromMemory, bool bQuiet)
    : m_nWidth(0),
      m_nHeight(0),
      m_nNumColors(0),
      m_szError{},
      m_pImagePalette(nullptr),
      m_strFileName(std::move(strFileName)),
      m_pBits(nullptr),
      m_bmfh{},
      m_pbmih(nullptr),
      m_pbmi(nullptr),
      m_hLogPal(nullptr),
      m_pLogPal(nullptr),
      m_hDIB(nullptr),
      m_pDIB(nullptr),
      m_nDIBSize(0),
      m_pSource(data),
      m_nSourceSize(data ? size : 0),
      m_bFromMemory(bFromMemory) {
    if (!LoadBmpFile() && !bQuiet) AfxMessageBox(m_szError);
}

bool CBmpImage::ReleaseBits() {
    if (m_bFromMemory || !m_pBits || !m_pDIB || m_pBits < m_pDIB || m_pBits > m_pDIB + m_nDIBSize) return false;
    const size_t keep = HeaderBytes();
    void* block = std::malloc(keep ? keep : 1);
    if (!block) return false;
    std::memcpy(block, m_pDIB, keep);
    std::free(m_hDIB);
    m_hDIB = block;
    m_pDIB = static_cast<BYTE*>(block);
    m_nDIBSize = keep;
    m_pbmih = reinterpret_cast<BITMAPINFOHEADER*>(m_pDIB);
    m_pbmi = reinterpret_cast<BITMAPINFO*>(m_pDIB);
    m_pBits = nullptr;
    m_bBitsReleased = true;
    return true;
}

bool CBmpImage::ReloadBits() {
    if (!m_bBitsReleased) return m_pBits != nullptr;
    std::unique_ptr<CBmpImage> fresh;
    try {
        fresh.reset(new CBmpImage(m_strFileName, nullptr, 0, false, true));
    } catch (const CFileException& e) {
        m_strReason = e.cause;
        return false;
    }
    if (!fresh->m_pBits) {
        m_strReason = fresh->m_strReason;
        return false;
    }
    const size_t header = HeaderBytes();
    if (fresh->m_nWidth != m_nWidth || fresh->m_nHeight != m_nHeight || fresh->m_nNumColors != m_nNumColors ||
        fresh->HeaderBytes() != header || std::memcmp(fresh->m_pDIB, m_pDIB, header) != 0) {
        m_strReason = "the file now holds another picture";
        return false;
    }
    // Take the fresh block; the old one (headers only) goes with `fresh`.
    std::swap(m_hDIB, fresh->m_hDIB);
    std::swap(m_pDIB, fresh->m_pDIB);
    std::swap(m_nDIBSize, fresh->m_nDIBSize);
    std::swap(m_pbmih, fresh->m_pbmih);
    std::swap(m_pbmi, fresh->m_pbmi);
    m_pBits = fresh->m_pBits;
    fresh->m_pBits = nullptr;
    m_bBitsReleased = false;
    return true;
}

CBmpImage::~CBmpImage() {
    if (m_hDIB) {
        std::free(m_hDIB);
        m_hDIB = nullptr;
        m_pDIB = nullptr;
    }
    if (m_pImagePalette) {
        delete m_pImagePalette;
        m_pImagePalette = nullptr;
    }
    if (m_hLogPal) {
        std::free(m_hLogPal);
        m_hLogPal = nullptr;
        m_pLogPal = nullptr;
    }
}

const BYTE* CBmpImage::GetColorTable() const {
    // Only a table wholly inside the block, as it is from every picture
    // taken, also once the pixel rows are given up.
    if (!m_pDIB || kInfoHeaderBytes + size_t(m_nNumColors) * 4 > m_nDIBSize) return nullptr;
    return m_pDIB + kInfoHeaderBytes;
}

bool CBmpImage::IsDrawable8Bit() const {
    return (m_pBits != nullptr || m_bBitsReleased) && m_pbmih != nullptr && m_pbmih->biBitCount == 8 &&
           m_pbmih->biCompression == 0 && m_nWidth > 0 && m_nHeight > 0;
}

void CBmpImage::Fail(const char* format, std::string reason) {
    m_strReason = std::move(reason);
    char text[512];
    std::snprintf(text, sizeof text, format, m_strFileName.c_str());
    // A full message of 79 bytes or less is kept whole; a longer one is cut at
    // the last whole UTF-8 character that fits.
    size_t len = std::strlen(text);
    if (len >= sizeof m_szError) {
        len = sizeof m_szError - 1;
        // Back up over continuation bytes so the cut falls before a lead byte.
        while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) --len;
    }
    std::memcpy(m_szError, text, len);
    m_szError[len] = '\0';
}

BOOL CBmpImage::LoadBmpFile() {
    Descriptor file;
    uint64_t length = 0;
    if (m_bFromMemory) {
        length = m_nSourceSize;
    } else {
        // Only a regular file is opened, without waiting on a named pipe or
        // a device; anything else throws as a file that cannot be opened.
        std::string why;
        struct stat info {};
        file.fd = OpenRegularFile(m_strFileName, &why, nullptr, &info);
        if (file.fd < 0) throw CFileException{m_strFileName, why};
        length = info.st_size > 0 ? uint64_t(info.st_size) : 0;
    }
    size_t offset = 0;
    // Reads up to `count` bytes of the source into `dest`; returns how many.
    auto read = [&](void* dest, size_t count) -> size_t {
        if (m_bFromMemory) {
            const size_t n = offset < m_nSourceSize ? std::min(count, m_nSourceSize - offset) : 0;
            if (n) std::memcpy(dest, m_pSource + offset, n);
            offset += n;
            return n;
        }
        return ReadFull(file.fd, dest, count);
    };
    // The info header, looked at in place (the source's position stays).
    auto peekInfoHeader = [&](BITMAPINFOHEADER* out) {
        if (m_bFromMemory) {
            if (m_nSourceSize < sizeof m_bmfh + sizeof *out) return false;
            std::memcpy(out, m_pSource + sizeof m_bmfh, sizeof *out);
            return true;
        }
        return ::pread(file.fd, out, sizeof *out, off_t(sizeof m_bmfh)) == ssize_t(sizeof *out);
    };

    // 2. The file header.
    if (read(&m_bmfh, sizeof m_bmfh) < sizeof m_bmfh) {
        Fail(kMsgHeader, "the file is shorter than the 14-byte BMP header");
        return FALSE;
    }
    // 3. "BM".
    if (m_bmfh.bfType != kBmpMagic) {
        Fail(kMsgNotBmp, "it does not start with \"BM\"");
        return FALSE;
    }
    // Nothing larger than the biggest picture taken is read into memory.
    if (length > kBmpMaxFileBytes) {
        Fail(kMsgRead, "the file of " + std::to_string(length) +
                           " bytes is larger than a picture may be (16 MiB of pixel rows)");
        return FALSE;
    }
    BITMAPINFOHEADER peek;
    if (peekInfoHeader(&peek)) {
        // A short header's sizes are not where a 40-byte one's are: its
        // refusal says so, not that the picture is too large.
        if (std::string why = ShortHeader(peek); !why.empty()) {
            Fail(kMsgRead, std::move(why));
            return FALSE;
        }
        if (const char* why = TooLarge(peek)) {
            Fail(kMsgRead, why);
            return FALSE;
        }
    }
    // 4. One zero-filled block for the rest of the file (at least one byte, so
    // that an empty remainder still gets a block and fails as too short).
    const size_t n = length > sizeof m_bmfh ? size_t(length - sizeof m_bmfh) : 0;
    m_hDIB = std::calloc(n ? n : 1, 1);
    if (!m_hDIB) {
        Fail(kMsgNoMemory, "no memory for its " + std::to_string(n) + " bytes");
        return FALSE;
    }
    // 5. The rest of the file in one read.
    m_pDIB = static_cast<BYTE*>(m_hDIB);
    m_nDIBSize = n;
    auto dropBlock = [this] {
        std::free(m_hDIB);
        m_hDIB = nullptr;
        m_pDIB = nullptr;
        m_nDIBSize = 0;
    };
    if (read(m_pDIB, n) < n) {
        dropBlock();
        Fail(kMsgRead, "the file could not be read to its end");
        return FALSE;
    }
    // The block must hold the info header, the colour table and the pixel rows
    // that the headers claim.
    if (Problem problem = CheckBlock(m_pDIB, n); problem.message) {
        dropBlock();
        Fail(problem.message, std::move(problem.reason));
        return FALSE;
    }
    // 6.
    m_pbmih = reinterpret_cast<BITMAPINFOHEADER*>(m_pDIB);
    m_pbmi = reinterpret_cast<BITMAPINFO*>(m_pDIB);
    // 7.
    m_nNumColors = CalcNumColors();
    // 8.
    if (!CreateImagePalette()) {
        dropBlock();
        m_pbmih = nullptr;
        m_pbmi = nullptr;
        return FALSE;
    }
    // 9.
    if (!m_pBits) m_pBits = FindBits();
    // 10. The file closes with `file`.
    return TRUE;
}

std::string CBmpImage::DrawableProblem() const {
    if ((!m_pBits && !m_bBitsReleased) || !m_pbmih) return m_strReason.empty() ? "it holds no picture" : m_strReason;
    if (m_pbmih->biBitCount != 8)
        return "a " + std::to_string(m_pbmih->biBitCount) +
               "-bit picture; only 8-bit (256-colour) pictures can be shown";
    if (m_pbmih->biCompression != 0) return CompressedReason(m_pbmih->biCompression);
    if (m_nWidth <= 0 || m_nHeight <= 0) return "its width or height is not positive";
    return "";
}

int CBmpImage::CalcNumColors() {
    m_nWidth = m_pbmih->biWidth;
    m_nHeight = m_pbmih->biHeight;
    return static_cast<int>(ColorCount(*m_pbmih));
}

BOOL CBmpImage::CreateImagePalette() {
    if (m_nNumColors == 0) return TRUE;
    const size_t bytes = size_t(m_nNumColors) * 4 + 8;
    m_hLogPal = std::calloc(bytes, 1);
    if (!m_hLogPal) {
        Fail(kMsgPaletteMemory, "no memory for its palette");
        return FALSE;
    }
    m_pLogPal = static_cast<LOGPALETTE*>(m_hLogPal);
    m_pLogPal->palVersion = 0x300;
    m_pLogPal->palNumEntries = static_cast<WORD>(m_nNumColors & 0xFFFF);
    // Entries are written through a plain pointer past the header, as the
    // block is larger than the one-entry structure declares.
    auto* entries = reinterpret_cast<PALETTEENTRY*>(static_cast<BYTE*>(m_hLogPal) + 4);
    const BYTE* table = m_pDIB + kInfoHeaderBytes;
    for (int i = 0; i < m_nNumColors; ++i) {
        entries[i].peRed = table[4 * i + 2];
        entries[i].peGreen = table[4 * i + 1];
        entries[i].peBlue = table[4 * i + 0];
        entries[i].peFlags = 0;
    }
    const int count = m_pLogPal->palNumEntries;
    auto* palette = new CPalette;
    palette->count = count;
    palette->entries = std::make_unique<PALETTEENTRY[]>(size_t(count ? count : 1));
    if (count) std::memcpy(palette->entries.get(), entries, size_t(count) * sizeof(PALETTEENTRY));
    m_pImagePalette = palette;
    return TRUE;
}

BYTE* CBmpImage::FindBits() { return m_pDIB + m_pbmih->biSize + size_t(m_nNumColors) * 4; }
