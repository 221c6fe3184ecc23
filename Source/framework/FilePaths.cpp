// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "framework/FilePaths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows for one path.
constexpr int kMaxLinks = 40;

fs::path Canonical(const fs::path& p) {
    std::error_code ec;
    fs::path out = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : out;
}

}  // namespace

std::string CurrentDir() {
    std::vector<char> buf(4096);
    for (int tries = 0; tries < 8; ++tries) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE) break;
        buf.resize(buf.size() * 2);
    }
    return ".";
}

std::string ResolvePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) p = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        const fs::path name = p.filename();
        if (name.empty() || name == "." || name == "..") return Canonical(p).string();
        // The folder as far as it exists, links and all; then the last part,
        // which may be a link whether or not what it names is there.
        const fs::path parent = Canonical(p.parent_path());
        p = parent / name;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), target, sizeof target);
        if (n < 0 || size_t(n) >= sizeof target) return p.string();
        const fs::path next(std::string(target, size_t(n)));
        p = next.is_absolute() ? next : parent / next;
    }
    return p.lexically_normal().string();
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return ResolvePath(a) == ResolvePath(b);
}
