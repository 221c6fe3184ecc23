// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// pexa_assetgen <dir> [name...]: draws and synthesises every picture and
// sound of the game into <dir>, or only the files named. The output is the
// same, byte for byte, on every run. When every file is written, <dir>/MANIFEST
// lists their names, one a line: the install copies exactly these, whatever
// else the folder holds. Named files alone write no MANIFEST (the page makes
// its files in several workers, a share each).
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#ifndef __EMSCRIPTEN__
#include <algorithm>
#include <thread>
#endif

#include "assets.h"
#include "output.h"

using namespace assetgen;

namespace {

struct Asset {
    const char* name;
    Canvas (*picture)();
    Samples (*sound)();
};

const Asset kAssets[] = {
    {"back.bmp", MakeBack, nullptr},       {"open.bmp", MakeOpen, nullptr},
    {"leftp.bmp", MakeLeftP, nullptr},     {"rightp.bmp", MakeRightP, nullptr},
    {"chara.bmp", MakeChara, nullptr},     {"target.bmp", MakeTarget, nullptr},
    {"gun.bmp", MakeGun, nullptr},         {"enemy.bmp", MakeEnemy, nullptr},
    {"pokbal_e.bmp", MakePokbalE, nullptr}, {"pokbal_p.bmp", MakePokbalP, nullptr},
    {"splint.bmp", MakeSplint, nullptr},   {"inmag.bmp", MakeInmag, nullptr},
    {"item.bmp", MakeItem, nullptr},       {"missile.bmp", MakeMissile, nullptr},
    {"life.bmp", MakeLife, nullptr},       {"over.bmp", MakeOver, nullptr},
    {"number.bmp", MakeNumber, nullptr},   {"fire.bmp", MakeFire, nullptr},
    {"011.wav", nullptr, MakeFire0},       {"012.wav", nullptr, MakeHit0},
    {"013.wav", nullptr, MakeLoad0},       {"021.wav", nullptr, MakeFire1},
    {"022.wav", nullptr, MakeHit1},        {"023.wav", nullptr, MakeLoad1},
    {"031.wav", nullptr, MakeFire2},       {"032.wav", nullptr, MakeHit2},
    {"033.wav", nullptr, MakeLoad2},       {"041.wav", nullptr, MakeBomb},
    {"Bomb_e.wav", nullptr, MakeBombE},    {"Bomb_p.wav", nullptr, MakeBombP},
    {"BGM.wav", nullptr, MakeBgm},
};

// The bytes of each chosen file, made side by side on up to four threads
// (each file is made from its own state alone, so the bytes do not depend on
// the order); one thread in WebAssembly, where the page runs one file per
// worker instead.
std::vector<std::vector<uint8_t>> MakeAll(const std::vector<const Asset*>& chosen) {
    std::vector<std::vector<uint8_t>> out(chosen.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < chosen.size();)
            out[i] = chosen[i]->picture ? EncodeBmp(chosen[i]->picture()) : EncodeWav(chosen[i]->sound());
    };
#ifdef __EMSCRIPTEN__
    work();
#else
    const size_t threads = std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()), chosen.size()});
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& h : helpers) h.join();
#endif
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output directory> [name...]\n", argc > 0 ? argv[0] : "pexa_assetgen");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<const Asset*> chosen;
    for (int i = 2; i < argc; ++i) {
        const Asset* found = nullptr;
        for (const Asset& a : kAssets)
            if (std::strcmp(a.name, argv[i]) == 0) found = &a;
        if (!found) {
            std::fprintf(stderr, "pexa_assetgen: no file named %s is made here\n", argv[i]);
            return 2;
        }
        chosen.push_back(found);
    }
    const bool all = chosen.empty();
    if (all)
        for (const Asset& a : kAssets) chosen.push_back(&a);

    int failures = 0;
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        if (!WriteFile(dir, name, bytes)) {
            std::fprintf(stderr, "pexa_assetgen: cannot write %s/%s: %s\n", dir.c_str(), name, std::strerror(errno));
            ++failures;
        }
    };
    // A folder whose writing failed keeps no list from an earlier run.
    if (all) std::remove((dir + "/MANIFEST").c_str());
    std::string manifest;
    const std::vector<std::vector<uint8_t>> made = MakeAll(chosen);
    for (size_t i = 0; i < chosen.size(); ++i) {
        write(chosen[i]->name, made[i]);
        manifest += std::string(chosen[i]->name) + "\n";
    }
    if (failures != 0) return 1;
    if (all) write("MANIFEST", std::vector<uint8_t>(manifest.begin(), manifest.end()));
    return failures == 0 ? 0 : 1;
}
