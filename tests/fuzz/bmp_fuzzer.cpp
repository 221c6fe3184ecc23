// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the picture loader: a CBmpImage made from the input's bytes, then
// what CDD::LoadSurface does with it (a surface of its size on the headless
// display and the copy of its rows), its colour key, blits of it onto the
// back buffer and the palette made from its colour table.
#include <cstddef>
#include <cstdint>

#include "FuzzBackend.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"

namespace {

struct Display {
    Display() {
        InstallQuietHeadless();
        dd = std::make_unique<CDD>(nullptr);
        dd->Create();
    }
    std::unique_ptr<CDD> dd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Display display;
    CDD& dd = *display.dd;
    constexpr int id = 0;

    // CDD::LoadSurface, with the file's bytes already in memory.
    auto* image = new CBmpImage("fuzz.bmp", data, size);
    delete dd.m_pImage[id];
    dd.m_pImage[id] = image;
    dd.m_pSurface[id].reset();
    if (image->IsDrawable8Bit() && dd.m_pDD &&
        dd.m_pDD->CreateSurface(image->GetWidth(), image->GetHeight(), &dd.m_pSurface[id]) == S_OK &&
        dd.m_pSurface[id]) {
        dd.CopyImageToSurface(dd.m_pSurface[id].get(), image);
        dd.SetColorKey(id, 0, 0);
        // The whole picture, a corner and a rectangle reaching past it.
        const int w = image->GetWidth();
        const int h = image->GetHeight();
        const RECT whole{0, 0, w, h};
        const RECT corner{w / 2, h / 2, w, h};
        const RECT past{0, 0, w + 1, h};
        dd.Blit(id, 0, 0, &whole);
        dd.Blit(id, 640 - (w - w / 2), 480 - (h - h / 2), &corner);
        dd.Blit(id, 0, 0, &past);
    }
    // The palette is made from any picture's colour table, drawable or not.
    dd.SetPalette(image);
    // Reads every field the rest of the game reads.
    volatile int64_t sink = int64_t{image->GetWidth()} + image->GetHeight() + image->GetNumColors() +
                            image->GetPaletteSize();
    (void)sink;
    return 0;
}
