// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real program (or any command) as a child process with a bounded
// wait, collecting its exit status and output.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
    int status = -1;      // exit status; -1 when killed or not started
    bool timedOut = false;
    std::string out;      // standard output
    std::string err;      // standard error
};

// argv[0] is the program; cwd empty: the current directory. env: extra
// NAME=VALUE entries. The child is killed after timeoutSeconds.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd = "",
                         const std::vector<std::string>& env = {}, int timeoutSeconds = 60);

// The pexa executable under test with these arguments.
ProgramResult RunPexa(const std::vector<std::string>& args, const std::string& cwd = "",
                      const std::vector<std::string>& env = {}, int timeoutSeconds = 60);

// The text of a file ("" when it cannot be read), and of a gzip file.
std::string ReadText(const std::string& path);
std::string ReadGzipText(const std::string& path);
// The lines of a text, without their LF.
std::vector<std::string> Lines(const std::string& text);
// The lines of a demo without its comment lines (a recording's summaries).
std::vector<std::string> DemoLines(const std::string& text);
