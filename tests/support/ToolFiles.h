// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch folders for files made by real tools (ImageMagick, sox) in a
// test's set-up, the running of those tools, and (WorkingDir.h) a working
// directory for a while.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/WorkingDir.h"

// A fresh folder under the build tree, removed with everything in it.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> Read(const std::string& name) const;

private:
    std::string m_path;
};

// True when `tool` is on the PATH.
bool HaveTool(const std::string& tool);
// Runs a shell command quietly; true when it exits with 0.
bool RunQuiet(const std::string& command);
// Quotes a string for the shell.
std::string ShellQuote(const std::string& text);

// Writes text to a file, replacing it (each step must succeed); ReadText
// (RunProgram.h) reads it back.
void WriteText(const std::string& path, const std::string& text);
// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
