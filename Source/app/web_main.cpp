// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point in the browser and under node. The page's files
// are in the program's memory file system: the pictures and sounds in /data
// (named by the page's --data), the resource files in /resources.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/PexaMain.h"
#include "platform/web/web_backend.h"

int main(int argc, char** argv) {
    struct stat st {};
    if (stat("/resources/strings.txt", &st) == 0) setenv("PEXA_RESOURCES", "/resources", 0);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const int status = PexaMain(args);
    plat::web::NotifyEnded(status);
    return status;
}
