// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ToolFiles.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// Gives tests scratch folders, small file helpers and quiet runs of shell tools. A ScratchDir's
// path joins tag, process id and a shared counter, so parallel test processes and several folders
// in one test don't collide; leftovers at that path are cleared first. ShellQuote makes text fit
// to stand in the command lines that HaveTool and RunQuiet pass to std::system.
ScratchDir::ScratchDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    const fs::path base = fs::path(PEXA_BINARY_DIR) / "test-scratch";
    fs::create_directories(base);
    m_path = (base / (tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++))).string();
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing; a filesystem_error leaving a
    // destructor would end the test program.
    fs::remove_all(m_path, ec);
}

void ScratchDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ScratchDir::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the quote closes, an escaped one
        // follows, and a new quote opens: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + ShellQuote(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

bool RunQuiet(const std::string& command) {
    // The parentheses make the redirection cover every command of a list such as "a; b", not just
    // the last.
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

void WriteText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this function only; the calling test runs on.
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_EQ(std::fclose(f), 0);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // directory_iterator promises no order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}
