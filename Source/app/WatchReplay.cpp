// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Until the viewer is part of this build, watching only says what would be
// watched.
#include "app/WatchReplay.h"

#include <cstdio>

void WatchReplay(const std::string& path, long startTick) {
    std::fprintf(stderr, "pexa: watch %s from tick %ld: no viewer in this build\n", path.c_str(), startTick);
}
