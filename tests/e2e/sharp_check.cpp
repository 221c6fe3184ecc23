// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// sharp_check SCREEN.ppm FRAME.ppm X Y W H: whether the screenshot SCREEN
// shows the 640 x 480 FRAME sharply scaled into W x H at X, Y, black around
// it (support/SharpCheck.h says what that means). Prints the sizes found,
// or the first problem; exit status 0 when sharp, 1 when not, 2 for a bad
// command line or a file that cannot be read.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/SharpCheck.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: sharp_check SCREEN.ppm FRAME.ppm X Y W H\n");
        return 2;
    }
    sharpcheck::Image screen;
    sharpcheck::Image frame;
    std::string error;
    if (!sharpcheck::ReadPpm(argv[1], &screen, &error) || !sharpcheck::ReadPpm(argv[2], &frame, &error)) {
        std::fprintf(stderr, "sharp_check: %s\n", error.c_str());
        return 2;
    }
    const sharpcheck::Rect place{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    const sharpcheck::Result result = sharpcheck::Check(screen, frame, place);
    std::printf("%s\n", result.Summary().c_str());
    return result.problem.empty() ? 0 : 1;
}
