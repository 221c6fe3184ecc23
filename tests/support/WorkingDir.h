// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a folder the working directory for a while (the game reads its files
// by bare names from there). Header-only, so that targets built from a few
// support files alone (the demo fuzzer) can use it too.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

class WorkingDir {
public:
    explicit WorkingDir(const std::string& dir) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDir() {
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
    }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::filesystem::path m_previous;
};
