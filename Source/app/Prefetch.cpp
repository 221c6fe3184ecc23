// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Prefetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <elf.h>
#include <link.h>
#define PEXA_PREFETCH 1
#endif

size_t PrefetchFiles(const std::vector<std::string>& paths) {
    size_t asked = 0;
#ifdef PEXA_PREFETCH
    for (const std::string& path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Non-blocking, should the name have become a named pipe since.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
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

void PrefetchProgram() {
#ifdef PEXA_PREFETCH
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // The first object the loader lists is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const int file = *static_cast<const int*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type == PT_LOAD && ph.p_filesz > 0)
                    ::posix_fadvise(file, static_cast<off_t>(ph.p_offset), static_cast<off_t>(ph.p_filesz),
                                    POSIX_FADV_WILLNEED);
            }
            return 1;
        },
        const_cast<int*>(&fd));
    ::close(fd);
#endif
}

#ifdef PEXA_PREFETCH
namespace {
// Before the program's other constructors, which are the first to run code
// spread all over it.
__attribute__((constructor(101))) void PrefetchProgramAtLoad() { PrefetchProgram(); }
}  // namespace
#endif
