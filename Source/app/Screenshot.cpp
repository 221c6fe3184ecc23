#include "app/Screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string g_folder = ".";

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeBmp8(const uint8_t* pixels, int width, int height,
                                const std::vector<plat::PaletteEntry>& palette) {
    if (width <= 0 || height <= 0 || !pixels) return {};
    const size_t stride = (size_t(width) + 3) & ~size_t{3};
    const size_t headers = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out(headers + stride * size_t(height), 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, uint32_t(out.size()));
    Put32(out, 10, uint32_t(headers));
    Put32(out, 14, 40);
    Put32(out, 18, uint32_t(width));
    Put32(out, 22, uint32_t(height));
    Put16(out, 26, 1);
    Put16(out, 28, 8);
    Put32(out, 30, 0);  // uncompressed
    Put32(out, 34, uint32_t(stride * size_t(height)));
    Put32(out, 38, 2835);  // 72 dpi
    Put32(out, 42, 2835);
    Put32(out, 46, 256);
    Put32(out, 50, 0);
    for (size_t i = 0; i < 256 && i < palette.size(); ++i) {
        out[54 + i * 4] = palette[i].blue;
        out[54 + i * 4 + 1] = palette[i].green;
        out[54 + i * 4 + 2] = palette[i].red;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels + size_t(height - 1 - y) * size_t(width);
        std::memcpy(out.data() + headers + size_t(y) * stride, src, size_t(width));
    }
    return out;
}

std::string SaveScreenshotBmp(const std::string& dir, const std::vector<uint8_t>& bytes,
                              std::string* error) {
    for (int n = 0; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "pexa-%04d.bmp", n);
        std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            *error = path + ": " + std::strerror(errno);
            return "";
        }
        bool ok = WriteAll(fd, bytes.data(), bytes.size());
        int savedErrno = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            savedErrno = errno;
        }
        if (!ok) {
            ::unlink(path.c_str());
            *error = path + ": " + std::strerror(savedErrno);
            return "";
        }
        return path;
    }
    *error = dir + ": every name from pexa-0000.bmp to pexa-9999.bmp is taken";
    return "";
}

void SetScreenshotFolder(const std::string& dir) { g_folder = dir.empty() ? "." : dir; }
const std::string& ScreenshotFolder() { return g_folder; }

bool SaveScreenshot(std::string* path, std::string* error) {
    std::vector<uint8_t> pixels;
    std::vector<plat::PaletteEntry> palette;
    if (!plat::Video().GetPresentedFrame(&pixels, &palette) || pixels.size() < 640u * 480u) {
        *error = "nothing shown yet";
        return false;
    }
    std::vector<uint8_t> bytes = EncodeBmp8(pixels.data(), 640, 480, palette);
    *path = SaveScreenshotBmp(g_folder, bytes, error);
    return !path->empty();
}
