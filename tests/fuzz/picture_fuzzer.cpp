// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the way a picture file takes at start-up, past the reader: the
// input written as a file and loaded by CDD::LoadSurface (the reader, a
// surface of its size on the headless display, the copy of its rows, the
// rows given up by the image), its colour key, the display palette from its
// colour table as the view sets it from the background, a blit and a flip;
// then a lost display, whose flip makes the display read the file again into
// the restored surface, and the palette once more from the image it holds
// then. Slower than bmp_fuzzer (the reader alone): every input is written to
// a file and read from it twice.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzBackend.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"
#include "framework/FileException.h"

namespace {

// A folder of its own for the picture file, in memory where there is one.
struct Folder {
    Folder() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/pexa-picture-fuzz-XXXXXX";
            if (mkdtemp(pattern.data())) {
                path = pattern;
                break;
            }
        }
        if (path.empty()) {
            std::perror("picture fuzzer: no scratch folder");
            std::abort();
        }
        file = path + "/back.bmp";
    }
    ~Folder() {
        ::unlink(file.c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
    std::string file;
};

struct Display {
    Display() {
        headless = InstallQuietHeadless();
        dd = std::make_unique<CDD>(nullptr);
        dd->Create();
    }
    plat::Headless* headless = nullptr;
    std::unique_ptr<CDD> dd;
};

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror("picture fuzzer: cannot write the picture");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    static Display display;
    CDD& dd = *display.dd;
    constexpr int id = 0;

    WriteFile(folder.file, data, size);
    // The view's start-up, for the background picture.
    try {
        dd.LoadSurface(id, folder.file);
    } catch (const CFileException&) {
        std::abort();  // the file was just written: it opens
    }
    dd.SetColorKey(id, 0, 0);
    dd.SetPalette(dd.m_pImage[id]);
    CBmpImage* image = dd.m_pImage[id];
    const RECT whole{0, 0, image->GetWidth(), image->GetHeight()};
    dd.Blit(id, 0, 0, &whole);
    dd.Flip();

    // Every surface lost: the flip restores them and the display copies the
    // picture in again from its file (the image reads its rows anew, copies
    // them and gives them up).
    display.headless->LoseSurfaces();
    dd.Flip();
    dd.SetPalette(dd.m_pImage[id]);
    dd.Blit(id, 0, 0, &whole);

    // Nothing carried into the next input: the picture, its surface and the
    // failures noted for the start-up's closing message.
    dd.m_pSurface[id].reset();
    delete dd.m_pImage[id];
    dd.m_pImage[id] = nullptr;
    dd.m_nFailedPictures = 0;
    ClearPictureFailures();
    return 0;
}
