// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Recorded traces in tests: reading them (plain or gzip-compressed JSON
// Lines) and telling where two of them part.
#pragma once

#include <string>
#include <vector>

// The lines of a text file, or of a gzip file (.gz, read through gzip -dc).
std::vector<std::string> ReadLines(const std::string& path);

// Where two traces first differ: the tick (line, from 1) and the text around
// the first differing character; or, when one is the start of the other, the
// two tick counts. "" when they are the same.
std::string FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got);
