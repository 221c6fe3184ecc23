// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "framework/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

}  // namespace

int OpenRegularFile(const std::string& path, std::string* why, OpenFailure* failure, struct stat* info) {
    OpenFailure unused;
    if (failure == nullptr) failure = &unused;
    *failure = OpenFailure::kNone;
    // O_NOCTTY keeps a terminal from becoming the process's controlling terminal before its type
    // has been checked and refused.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, because later library calls may change errno.
        const int err = errno;
        *failure = err == ENOENT ? OpenFailure::kMissing : err == EISDIR ? OpenFailure::kFolder : OpenFailure::kOther;
        *why = std::strerror(err);
        return -1;
    }
    // Refusals after the open end here, so the descriptor is closed on each of them; the text is
    // built before close can change errno.
    auto fail = [&](OpenFailure kind, std::string text) {
        *failure = kind;
        *why = std::move(text);
        ::close(fd);
        return -1;
    };
    struct stat st {};
    // Asks the open descriptor, not the path, so the type checked belongs to the very file that
    // will be read.
    if (::fstat(fd, &st) != 0) return fail(OpenFailure::kOther, std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return fail(OpenFailure::kFolder, std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode))
        return fail(OpenFailure::kNotRegular, std::string("not a regular file (") + KindOf(st.st_mode) + ")");
    // F_SETFL replaces the status flags as a whole, so they are read first and only O_NONBLOCK is
    // taken out.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(OpenFailure::kOther, std::strerror(errno));
    if (info) *info = st;
    return fd;
}
