// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WatchReplay.h"

#include "app/Comforts.h"
#include "app/Viewer.h"
#include "pexa.h"

bool WatchReplay(const std::string& path, long startTick, std::string* error) {
    std::string why;
    if (!theApp.m_pViewer) {
        why = "replays are watched in a window";
    } else if (theApp.m_pViewer->Watch(path, startTick, &why)) {
        // Back from the menu to the replay.
        if (theApp.m_pComforts) theApp.m_pComforts->CloseMenu();
        return true;
    }
    if (error) *error = why;
    return false;
}
