// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Prefetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define PEXA_PREFETCH 1
#endif

// Counts the hints the kernel accepted; a path that fails at some step is skipped without a
// report, and elsewhere than Linux the result is 0.
size_t PrefetchFiles(const std::vector<std::string>& paths) {
    size_t asked = 0;
#ifdef PEXA_PREFETCH
    for (const std::string& path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Non-blocking, should the name have become a named pipe since.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        // The name may reach another file since the stat, so the open descriptor is checked too.
        // Length 0 means up to the end of the file.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED) == 0) {
            ++asked;
        }
        ::close(fd);
    }
#else
    (void)paths;
#endif
    return asked;
}
