// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// pexa_assetgen <dir>: draws and synthesises every picture and sound of the
// game into <dir>. The output is the same, byte for byte, on every run. When
// every file is written, <dir>/MANIFEST lists their names, one a line: the
// install copies exactly these, whatever else the folder holds.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets.h"
#include "output.h"

using namespace assetgen;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argc > 0 ? argv[0] : "pexa_assetgen");
        return 2;
    }
    const std::string dir = argv[1];

    struct Picture {
        const char* name;
        Canvas (*make)();
    };
    const Picture pictures[] = {
        {"back.bmp", MakeBack},       {"open.bmp", MakeOpen},         {"leftp.bmp", MakeLeftP},
        {"rightp.bmp", MakeRightP},   {"chara.bmp", MakeChara},       {"target.bmp", MakeTarget},
        {"gun.bmp", MakeGun},         {"enemy.bmp", MakeEnemy},       {"pokbal_e.bmp", MakePokbalE},
        {"pokbal_p.bmp", MakePokbalP}, {"splint.bmp", MakeSplint},    {"inmag.bmp", MakeInmag},
        {"item.bmp", MakeItem},       {"missile.bmp", MakeMissile},   {"life.bmp", MakeLife},
        {"over.bmp", MakeOver},       {"number.bmp", MakeNumber},     {"fire.bmp", MakeFire},
    };
    struct Sound {
        const char* name;
        Samples (*make)();
    };
    const Sound sounds[] = {
        {"011.wav", MakeFire0}, {"012.wav", MakeHit0}, {"013.wav", MakeLoad0},   {"021.wav", MakeFire1},
        {"022.wav", MakeHit1},  {"023.wav", MakeLoad1}, {"031.wav", MakeFire2},  {"032.wav", MakeHit2},
        {"033.wav", MakeLoad2}, {"041.wav", MakeBomb}, {"Bomb_e.wav", MakeBombE}, {"Bomb_p.wav", MakeBombP},
        {"BGM.wav", MakeBgm},
    };

    int failures = 0;
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        if (!WriteFile(dir, name, bytes)) {
            std::fprintf(stderr, "pexa_assetgen: cannot write %s/%s: %s\n", dir.c_str(), name, std::strerror(errno));
            ++failures;
        }
    };
    // A folder whose writing failed keeps no list from an earlier run.
    std::remove((dir + "/MANIFEST").c_str());
    std::string manifest;
    for (const Picture& p : pictures) {
        write(p.name, EncodeBmp(p.make()));
        manifest += std::string(p.name) + "\n";
    }
    for (const Sound& s : sounds) {
        write(s.name, EncodeWav(s.make()));
        manifest += std::string(s.name) + "\n";
    }
    if (failures != 0) return 1;
    write("MANIFEST", std::vector<uint8_t>(manifest.begin(), manifest.end()));
    return failures == 0 ? 0 : 1;
}
