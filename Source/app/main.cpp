// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry point; the application shell takes over from here.
#include <string>
#include <vector>

#include "app/PexaMain.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    if (const int box = plat::MessageBoxProcessMain(argc, argv); box >= 0) return box;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return PexaMain(args);
}
