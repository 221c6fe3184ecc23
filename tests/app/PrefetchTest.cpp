// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up's read-ahead hint: only regular files (also through a link)
// are asked for; a named pipe, a device, a folder or a missing name is left
// alone, and a pipe is neither waited on nor left with a reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Prefetch.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

TEST(Prefetch, AsksOnlyForRegularFilesAndLeavesPipesAlone) {
#ifndef __linux__
    GTEST_SKIP() << "the read-ahead hint is Linux's";
#endif
    ScratchDir dir("prefetch");
    dir.Write("a.wav", std::vector<uint8_t>(5000, 7));
    dir.Write("b.bmp", std::vector<uint8_t>(10, 1));
    fs::create_symlink(dir.File("a.wav"), dir.File("link.wav"));
    ASSERT_EQ(mkfifo(dir.File("pipe.wav").c_str(), 0600), 0);
    fs::create_directory(dir.File("folder.bmp"));
    struct Case {
        const char* name;
        size_t asked;
    };
    const Case cases[] = {{"a.wav", 1},      {"b.bmp", 1},      {"link.wav", 1}, {"pipe.wav", 0},
                          {"folder.bmp", 0}, {"missing.wav", 0}, {"/dev/null", 0}};
    std::vector<std::string> all;
    size_t want = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.name[0] == '/' ? c.name : dir.File(c.name);
        EXPECT_EQ(PrefetchFiles({path}), c.asked);
        all.push_back(path);
        want += c.asked;
    }
    EXPECT_EQ(PrefetchFiles(all), want);
    // No reader is left on the pipe: a writer that will not wait finds none.
    const int w = ::open(dir.File("pipe.wav").c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(errno, ENXIO);
    if (w >= 0) ::close(w);
    EXPECT_EQ(dir.Read("a.wav"), std::vector<uint8_t>(5000, 7));
}

}  // namespace
