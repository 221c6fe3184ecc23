#include "display/CBmpImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Why the header and block cannot describe a picture we may read, or null.
// Every size is computed in 64 bits against the block's length, so nothing
// read later (colour table, pixel rows) can lie outside the block.
const char* CheckBlock(const BYTE* block, size_t size) {
    if (size < kInfoHeaderBytes) return kMsgRead;
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, block, sizeof bih);
    if (bih.biWidth <= 0 || bih.biHeight <= 0) return kMsgNotBmp;
    const uint32_t colors = ColorCount(bih);
    const uint64_t maxColors = bih.biBitCount < 8 ? (uint64_t{1} << bih.biBitCount) : 256;
    if (colors > maxColors) return kMsgNotBmp;
    // The colour table sits right behind a 40-byte header.
    if (kInfoHeaderBytes + uint64_t{colors} * 4 > size) return kMsgRead;
    // The pixel rows start at biSize + 4 * colours, each row the width's bits
    // rounded up to 4 bytes.
    const uint64_t rowBits = uint64_t(uint32_t(bih.biWidth)) * bih.biBitCount;
    const uint64_t stride = (rowBits + 31) / 32 * 4;
    const uint64_t bitsOffset = uint64_t{bih.biSize} + uint64_t{colors} * 4;
    if (bitsOffset > size) return kMsgRead;
    const uint64_t room = size - bitsOffset;
    if (stride != 0 && uint64_t(uint32_t(bih.biHeight)) > room / stride) return kMsgRead;
    return nullptr;
}

// Reads the whole of a regular file; throws CFileException when it cannot be
// opened. Returns false (with the bytes read so far) on a short read.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const std::string& name) {
    FilePtr file(std::fopen(name.c_str(), "rb"));
    if (!file) throw CFileException{name, std::strerror(errno)};
    struct stat st;
    if (fstat(fileno(file.get()), &st) != 0) throw CFileException{name, std::strerror(errno)};
    if (S_ISDIR(st.st_mode)) throw CFileException{name, std::strerror(EISDIR)};
    return file;
}

}  // namespace

CBmpImage::CBmpImage(std::string strFileName)
    : CBmpImage(std::move(strFileName), nullptr, 0, false) {}

CBmpImage::CBmpImage(std::string strFileName, const uint8_t* data, size_t size)
    : CBmpImage(std::move(strFileName), data, size, true) {}

CBmpImage::CBmpImage(std::string strFileName, const uint8_t* data, size_t size, bool bFromMemory)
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
    if (!LoadBmpFile()) AfxMessageBox(m_szError);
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

const BYTE* CBmpImage::GetColorTable() const { return m_pDIB ? m_pDIB + kInfoHeaderBytes : nullptr; }

bool CBmpImage::IsDrawable8Bit() const {
    return m_pBits != nullptr && m_pbmih != nullptr && m_pbmih->biBitCount == 8 &&
           m_pbmih->biCompression == 0 && m_nWidth > 0 && m_nHeight > 0;
}

void CBmpImage::Fail(const char* format) {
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
    FilePtr file;
    size_t length = 0;
    if (m_bFromMemory) {
        length = m_nSourceSize;
    } else {
        file = OpenForReading(m_strFileName);  // throws CFileException
        struct stat st;
        if (fstat(fileno(file.get()), &st) == 0 && st.st_size > 0) length = size_t(st.st_size);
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
        return std::fread(dest, 1, count, file.get());
    };

    // 2. The file header.
    if (read(&m_bmfh, sizeof m_bmfh) < sizeof m_bmfh) {
        Fail(kMsgHeader);
        return FALSE;
    }
    // 3. "BM".
    if (m_bmfh.bfType != kBmpMagic) {
        Fail(kMsgNotBmp);
        return FALSE;
    }
    // 4. One zero-filled block for the rest of the file (at least one byte, so
    // that an empty remainder still gets a block and fails as too short).
    const size_t n = length > sizeof m_bmfh ? length - sizeof m_bmfh : 0;
    m_hDIB = std::calloc(n ? n : 1, 1);
    if (!m_hDIB) {
        Fail(kMsgNoMemory);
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
        Fail(kMsgRead);
        return FALSE;
    }
    // The block must hold the info header, the colour table and the pixel rows
    // that the headers claim.
    if (const char* problem = CheckBlock(m_pDIB, n)) {
        dropBlock();
        Fail(problem);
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
        Fail(kMsgPaletteMemory);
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
