// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point in the browser and under node. The page's files
// are in the program's memory file system: the pictures and sounds in /data
// (named by the page's --data), the resource files in /resources.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/PexaMain.h"
#include "app/WatchReplay.h"
#include "platform/web/web_backend.h"

// The page's watching of a replay file dropped on it (already in the memory
// file system at path): the game in play ends and the replay is watched from
// its start with the viewer. 1 when it is, else 0 with the reason in the
// page's message area. Called between two of the program's messages, while
// its loop waits.
EM_JS(void, pexa_web_watch_failed, (const char* path, const char* why), {
    const name = UTF8ToString(path).split('/').pop();
    if (Module.pexaNote) Module.pexaNote(name + ' cannot be watched: ' + UTF8ToString(why), 'Replay');
});

extern "C" EMSCRIPTEN_KEEPALIVE int pexa_web_watch(const char* path) {
    std::string why;
    if (WatchReplay(path, 0, &why)) return 1;
    std::fprintf(stderr, "pexa: cannot watch %s: %s\n", path, why.c_str());
    pexa_web_watch_failed(path, why.c_str());
    return 0;
}

int main(int argc, char** argv) {
    struct stat st {};
    if (stat("/resources/strings.txt", &st) == 0) setenv("PEXA_RESOURCES", "/resources", 0);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const int status = PexaMain(args);
    plat::web::NotifyEnded(status);
    return status;
}
