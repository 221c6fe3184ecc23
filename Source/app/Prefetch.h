// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Hints to the kernel, at the start of a run, to read the files the start-up
// is about to read, all at once and while the program goes on: with the
// game's files not in the page cache, their reads then wait on one round of
// the disk instead of one after the other. Nothing is read here and nothing
// the game does changes: each file is still opened and read when the game
// opens it.
#pragma once

#include <string>
#include <vector>

// Asks for the regular files among `paths` to be read ahead (anything else,
// a named pipe or a device, is left alone and never opened). Returns how
// many were asked for.
size_t PrefetchFiles(const std::vector<std::string>& paths);
