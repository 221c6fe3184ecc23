// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Opening input files that must be regular files: a named pipe without a
// writer, a terminal or a device would block the start-up or never end, so
// such files are refused before anything is read from them.
#pragma once

#include <sys/stat.h>

#include <string>

// Why a file was not opened.
enum class OpenFailure { kNone, kMissing, kFolder, kNotRegular, kOther };

// Opens `path` read-only (close-on-exec) when it names a regular file. The
// open itself never waits: it is made without blocking, the file's type is
// checked, and only then is the descriptor made blocking again. Returns the
// descriptor, or -1 with *why ("No such file or directory", "Is a directory",
// "not a regular file (a named pipe)", ...) and *failure saying which.
// *info is the open file's status (its length, its identity and times).
int OpenRegularFile(const std::string& path, std::string* why, OpenFailure* failure = nullptr,
                    struct stat* info = nullptr);
