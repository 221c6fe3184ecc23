// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/BmpWriter.h"

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop continues from where it stopped.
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

// mkdir -p: false with a reason when a folder of dir cannot be made.
bool MakeFolders(const std::string& dir, std::string* error) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') continue;
        const std::string prefix = dir.substr(0, i);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = prefix + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeBmp8(const uint8_t* pixels, int width, int height,
                                const std::vector<plat::PaletteEntry>& palette) {
    std::vector<BmpColor> colors;
    colors.reserve(palette.size());
    for (const plat::PaletteEntry& e : palette) colors.push_back(BmpColor{e.red, e.green, e.blue});
    return EncodeIndexedBmp(pixels, width, height, colors);
}

// The picture is written whole to a hidden file first and then linked to the
// first free name, so a file manager (or a script waiting for the file) never
// sees a half-written screenshot, and a name taken meanwhile is never
// overwritten (link fails on an existing name). A file system without hard
// links gets the file written in place under its name instead.
std::string SaveScreenshotBmp(const std::string& dir, const std::vector<uint8_t>& bytes,
                              std::string* error) {
    if (!dir.empty() && !MakeFolders(dir, error)) return "";
    const std::string folder = dir.empty() ? std::string(".") : dir;
    auto nameOf = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "pexa-%04d.bmp", n);
        return folder + "/" + name;
    };
    auto writeFile = [&](const std::string& path, int fd) {
        bool ok = WriteAll(fd, bytes.data(), bytes.size());
        int savedErrno = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            savedErrno = errno;
        }
        if (!ok) {
            ::unlink(path.c_str());
            *error = path + ": " + std::strerror(savedErrno);
        }
        return ok;
    };

    std::string temp;
    for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".pexa-shot-%ld-%d.tmp", long(::getpid()), attempt);
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            *error = folder + ": " + std::strerror(errno);
            return "";
        }
        if (!writeFile(path, fd)) return "";
        temp = path;
    }
    if (temp.empty()) {
        *error = folder + ": no temporary name is free";
        return "";
    }
    for (int n = 0; n <= 9999; ++n) {
        const std::string path = nameOf(n);
        if (::link(temp.c_str(), path.c_str()) == 0) {
            ::unlink(temp.c_str());
            return path;
        }
        if (errno == EEXIST) continue;
        const int linkErrno = errno;
        ::unlink(temp.c_str());
        if (linkErrno != EPERM && linkErrno != EOPNOTSUPP && linkErrno != EMLINK) {
            *error = path + ": " + std::strerror(linkErrno);
            return "";
        }
        // No hard links here: written in place, the name taken with O_EXCL.
        for (; n <= 9999; ++n) {
            const std::string direct = nameOf(n);
            const int fd = ::open(direct.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                *error = direct + ": " + std::strerror(errno);
                return "";
            }
            return writeFile(direct, fd) ? direct : "";
        }
        break;
    }
    ::unlink(temp.c_str());
    *error = dir + ": every name is taken (pexa-0000.bmp to pexa-9999.bmp)";
    return "";
}

bool SaveScreenshot(const std::string& dir, std::string* path, std::string* error) {
    std::vector<uint8_t> pixels;
    std::vector<plat::PaletteEntry> palette;
    if (!plat::Video().GetPresentedFrame(&pixels, &palette) || pixels.size() < 640u * 480u) {
        *error = "nothing shown yet";
        return false;
    }
    std::vector<uint8_t> bytes = EncodeBmp8(pixels.data(), 640, 480, palette);
    *path = SaveScreenshotBmp(dir, bytes, error);
    return !path->empty();
}

std::string ScreenshotNotice(const std::string& path, const std::string& error) {
    if (!path.empty()) return "Saved " + path.substr(path.rfind('/') + 1);
    // The error is "where: why (detail)" or a bare why: the why alone.
    std::string why = error;
    if (const size_t colon = why.rfind(": "); colon != std::string::npos) why.erase(0, colon + 2);
    if (const size_t detail = why.find(" ("); detail != std::string::npos) why.erase(detail);
    return "No screenshot: " + why;
}
