// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// pexa_assetgen <dir> [name...]: draws and synthesises every picture and
// sound of the game into <dir>, or only the files named. The output is the
// same, byte for byte, on every run. When every file is written, <dir>/MANIFEST
// lists their names, one a line: the install copies exactly these, whatever
// else the folder holds. Named files alone write no MANIFEST (the page makes
// its files in several workers, a share each).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
    for (const Asset* a : chosen) {
        write(a->name, a->picture ? EncodeBmp(a->picture()) : EncodeWav(a->sound()));
        manifest += std::string(a->name) + "\n";
    }
    if (failures != 0) return 1;
    if (all) write("MANIFEST", std::vector<uint8_t>(manifest.begin(), manifest.end()));
    return failures == 0 ? 0 : 1;
}
