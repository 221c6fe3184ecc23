// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CDD on the headless display: creation and its messages, picture surfaces,
// blits, colour keys, the palette, the flip and the bounded retry loops.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/BmpBuilder.h"
#include "support/HeadlessFixture.h"
#include "support/ToolFiles.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"

namespace {

// Drives a CDD on a simulated 640 by 480 display and checks the bytes that reach the back buffer,
// the frame a flip shows, and the message boxes raised. SetUp gives each test a new CDD and moves
// into a scratch folder, so pictures written there load by bare name. Drawing needs Create first,
// then a load, then Blit; Flip shows the result and is also where lost surfaces are repaired. The
// fixture's `faults` makes chosen display calls fail and counts attempts, while `headless` exposes
// pixels, palette and boxes.
constexpr int kW = 640;
constexpr int kH = 480;

class DisplayTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        dir = std::make_unique<ScratchDir>("cdd");
        cd = std::make_unique<WorkingDir>(dir->Path());
        dd = std::make_unique<CDD>(nullptr);
    }
    // The reverse of SetUp: the display goes while the headless platform under it is still up,
    // then the change of working directory, then the folder it points into. The resets do no harm
    // on null pointers, so a test may release `dd` itself.
    void TearDown() override {
        dd.reset();
        cd.reset();
        dir.reset();
        HeadlessFixture::TearDown();
    }
    // An ASSERT that fails in here leaves only this helper, not the test that called it. The
    // second check means that tests start from an empty list of message boxes after a good
    // creation.
    void Create() {
        ASSERT_TRUE(dd->Create());
        ASSERT_TRUE(headless->MessageBoxes().empty());
    }
    // Writes the picture as `name` and loads it under the next id.
    int Load(const std::string& name, const std::vector<uint8_t>& bytes, BOOL* result = nullptr) {
        dir->Write(name, bytes);
        // LoadSurface does not move m_nSurfaces, so the counter is read here for the id and
        // stepped below. It steps after a refused load too, which gives the next picture a slot of
        // its own; if LoadSurface throws, it stays as it was.
        const int id = dd->m_nSurfaces;
        const BOOL ok = dd->LoadSurface(id, name);
        if (result) *result = ok;
        dd->m_nSurfaces++;
        return id;
    }
    static std::vector<uint8_t> Solid(int w, int h, uint8_t index) {
        BmpBuilder b;
        b.width = w;
        b.height = h;
        b.pixel = [index](int, int) { return index; };
        return b.Bytes();
    }
    // One byte per pixel, a palette index, row after row from the top: pixel (x, y) is at y * kW +
    // x, so (300, 200) is at 200 * 640 + 300 = 128300. The vector is empty while no back buffer
    // exists.
    std::vector<uint8_t> Back() const { return headless->BackBufferPixels(); }

    // Declared in the order they are made. Members are destroyed in reverse, so even without
    // TearDown the display would go before the folder.
    std::unique_ptr<ScratchDir> dir;
    std::unique_ptr<WorkingDir> cd;
    std::unique_ptr<CDD> dd;
};

TEST_F(DisplayTest, ConstructorStartsEmpty) {
    EXPECT_EQ(dd->m_pDD, nullptr);
    EXPECT_EQ(dd->m_pPrimary, nullptr);
    EXPECT_EQ(dd->m_pBack, nullptr);
    EXPECT_EQ(dd->m_pPalette, nullptr);
    EXPECT_EQ(dd->m_bReady, 0);
    EXPECT_EQ(dd->m_nSurfaces, 0);
    for (int i = 0; i < MAX_SURFACES; ++i) {
        EXPECT_EQ(dd->m_pSurface[i], nullptr);
        EXPECT_EQ(dd->m_pImage[i], nullptr);
        EXPECT_EQ(dd->m_bColorKey[i], 0);
    }
    // Nothing to draw on yet: every drawing call fails quietly.
    RECT rc{0, 0, 1, 1};
    // The rectangle itself is valid, one pixel at the origin, so the refusal comes from the
    // missing surfaces and not from the bounds check.
    EXPECT_FALSE(dd->Blit(0, 0, 0, &rc));
    dd->Flip();
    EXPECT_FALSE(dd->SetPalette(nullptr));
}

TEST_F(DisplayTest, CreateClearsTheBackBuffer) {
    Create();
    EXPECT_EQ(dd->m_bReady, 1);
    ASSERT_NE(dd->m_pBack, nullptr);
    const auto back = Back();
    // Checked before the count, because a buffer of the wrong size could still hold the right
    // number of zeros.
    ASSERT_EQ(back.size(), size_t(kW * kH));
    EXPECT_EQ(std::count(back.begin(), back.end(), 0), kW * kH);
}

TEST_F(DisplayTest, CreateStopsAtTheFirstFailedStepWithItsMessages) {
    struct Case {
        const char* what;
        std::function<void(Faults&)> fault;
        std::vector<std::string> boxes;
        // True where the failing step comes after the primary surface was made. m_pPrimary then
        // stays set although Create failed, so m_bReady is the field that tells whether the
        // display can be used.
        bool primaryMade;
    } cases[] = {
        {"display object", [](Faults& f) { f.displayCreate = true; },
         {"Failed DirectDrawCreateEX"}, false},
        {"cooperative level", [](Faults& f) { f.displayCooperative = true; },
         {"SetCooperativeLevel"}, false},
        {"display mode", [](Faults& f) { f.displayMode = true; }, {"SetDisplayMode"}, false},
        {"primary surface", [](Faults& f) { f.primarySurface = true; },
         {"CreatePrimarySurface"}, false},
        {"back buffer", [](Faults& f) { f.backBuffer = true; },
         {"Backbuffer", "CreatePrimarySurface"}, true},
        {"clear", [](Faults& f) { f.FailNextLocks(E_FAIL, 1); }, {"Clear"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run by hand so that each case has a CDD that was never created, no fault left on and no
        // earlier boxes, which the exact comparison below needs. The calls stay paired: the
        // framework's own SetUp came before the loop and its TearDown follows the last one here.
        TearDown();
        SetUp();
        c.fault(*faults);
        EXPECT_FALSE(dd->Create());
        EXPECT_EQ(headless->MessageBoxes(), c.boxes);
        EXPECT_EQ(dd->m_bReady, 0);
        EXPECT_EQ(dd->m_pPrimary != nullptr, c.primaryMade);
        if (!c.primaryMade) {
            EXPECT_TRUE(Back().empty()) << "a surface was made";
        }
    }
}

// kDisplayRetryLimit counts all tries, the first included. With 3 failures the fourth try
// succeeds, which makes 4 calls; with limit - 1 failures the last try still succeeds; from limit
// failures on, the loop gives up after exactly limit calls.
TEST_F(DisplayTest, RetryLoopsEndWithinTheirBound) {
    Create();
    BOOL loaded = FALSE;
    const int id = Load("p.bmp", Solid(8, 8, 3), &loaded);
    ASSERT_TRUE(loaded);
    CBmpImage* image = dd->m_pImage[id];
    // Borrowed: dd owns the surface, so this id must not be loaded again while the pointer is in
    // use. The image gave up its pixel rows after the load, so the copies below read p.bmp again
    // and the file has to stay in place.
    plat::Surface* picture = dd->m_pSurface[id].get();

    // The two results that the loops try again on. The end of the test shows that another error is
    // not retried.
    for (HRESULT result : {DDERR_SURFACELOST, DDERR_WASSTILLDRAWING}) {
        for (int failures : {0, 3, kDisplayRetryLimit - 1, kDisplayRetryLimit, 1000}) {
            SCOPED_TRACE("result " + std::to_string(result) + ", failures " + std::to_string(failures));
            const bool succeeds = failures < kDisplayRetryLimit;

            faults->FailNextLocks(result, failures);
            // The counters run on for the whole test, so each check compares against a value taken
            // just before the call.
            int before = faults->LockCalls();
            EXPECT_EQ(dd->ClearSurface(dd->m_pBack), succeeds ? TRUE : FALSE);
            EXPECT_EQ(faults->LockCalls() - before, std::min(failures + 1, kDisplayRetryLimit));

            // A busy surface needs no repair between tries, so the copy costs one lock a try and
            // its count can be checked exactly.
            if (result == DDERR_WASSTILLDRAWING) {
                faults->FailNextLocks(result, failures);
                before = faults->LockCalls();
                EXPECT_EQ(dd->CopyImageToSurface(picture, image), succeeds ? TRUE : FALSE);
                EXPECT_EQ(faults->LockCalls() - before, std::min(failures + 1, kDisplayRetryLimit));
            } else {
                // Each lost lock also clears the back buffer (locks of its
                // own), so only the outcome and an upper bound are fixed.
                faults->FailNextLocks(result, failures);
                before = faults->LockCalls();
                dd->CopyImageToSurface(picture, image);
                // Each of at most limit tries costs one lock of its own plus a clear of at most
                // limit locks, hence limit * (limit + 1). Were the limit 10, that would be 110.
                EXPECT_LE(faults->LockCalls() - before, kDisplayRetryLimit * (kDisplayRetryLimit + 1));
            }
            // Drops the failures not used up, such as most of the 1000. Left in place, they would
            // hit the locks that Flip makes when it restores lost surfaces, and the flip counts
            // would no longer stand for flip failures alone.
            faults->FailNextLocks(S_OK, 0);

            faults->FailNextFlips(result, failures);
            before = faults->FlipCalls();
            dd->Flip();
            EXPECT_EQ(faults->FlipCalls() - before, std::min(failures + 1, kDisplayRetryLimit));
            faults->FailNextFlips(S_OK, 0);
        }
    }
    // Any other failure ends a loop at once.
    faults->FailNextLocks(E_FAIL, 5);
    // Five failures are queued but one call is expected: a loop that retried on E_FAIL would show
    // up as a higher count.
    const int before = faults->LockCalls();
    EXPECT_FALSE(dd->ClearSurface(dd->m_pBack));
    EXPECT_EQ(faults->LockCalls() - before, 1);
}

TEST_F(DisplayTest, PictureRowsLandTopRowFirst) {
    Create();
    // 30 pixels wide: 32 bytes a row in the file, 30 of them copied.
    BmpBuilder b;
    b.width = 30;
    b.height = 7;
    BOOL loaded = FALSE;
    const int id = Load("p30.bmp", b.Bytes(), &loaded);
    ASSERT_TRUE(loaded);
    ASSERT_NE(dd->m_pSurface[id], nullptr);
    EXPECT_EQ(dd->m_pSurface[id]->Width(), 30);
    EXPECT_EQ(dd->m_pSurface[id]->Height(), 7);

    // Right and bottom are exclusive, so this takes all 30 columns and 7 rows.
    const RECT all{0, 0, 30, 7};
    ASSERT_TRUE(dd->Blit(id, 100, 50, &all));
    const auto back = Back();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(back[size_t((50 + y) * kW + 100 + x)], b.pixel(x, y)) << x << "," << y;
    // The two padding bytes of each row are not part of the picture.
    for (int y = 0; y < 7; ++y) EXPECT_EQ(back[size_t((50 + y) * kW + 130)], 0);
    // A part of the picture, and the far corner of the screen.
    const RECT part{10, 2, 12, 5};
    // The part is 2 wide and 3 high and goes to (638, 477), so its last pixel, source (11, 4),
    // lands on (639, 479), the last one of the screen. A bounds check that was off by one would
    // refuse it.
    ASSERT_TRUE(dd->Blit(id, kW - 2, kH - 3, &part));
    EXPECT_EQ(Back()[size_t((kH - 3) * kW + kW - 2)], b.pixel(10, 2));
    EXPECT_EQ(Back()[size_t((kH - 1) * kW + kW - 1)], b.pixel(11, 4));
}

// Blit does not clip: a rectangle that leaves the source or the back buffer by a single pixel is
// refused whole. At x = 577 a width of 64 ends at 641, and at y = 420 a height of 64 ends at 484,
// past 480. In the wrapping case x + width does not fit in 32 signed bits, so a plain int sum
// could turn negative and pass.
TEST_F(DisplayTest, BlitRefusesRectanglesOutsideSourceOrBackBuffer) {
    Create();
    const int id = Load("p.bmp", Solid(64, 64, 9));
    struct Case {
        const char* what;
        int x, y;
        RECT rc;
    } cases[] = {
        {"right edge", kW - 63, 0, {0, 0, 64, 64}},
        {"bottom edge (an explosion at y 420)", 0, 420, {0, 0, 64, 64}},
        {"negative x", -1, 0, {0, 0, 64, 64}},
        {"negative y", 0, -1, {0, 0, 64, 64}},
        {"far away", 100000, 100000, {0, 0, 1, 1}},
        {"x + width wraps", 0x7FFFFFF0, 0, {0, 0, 64, 1}},
        {"beyond the source", 0, 0, {0, 0, 65, 64}},
        {"negative source", 0, 0, {-1, 0, 10, 10}},
        {"inverted", 0, 0, {10, 10, 5, 5}},
        {"empty", 0, 0, {5, 5, 5, 5}},
        {"huge source", 0, 0, {0, 0, 0x7FFFFFFF, 0x7FFFFFFF}},
    };
    const auto before = Back();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(dd->Blit(id, c.x, c.y, &c.rc));
    }
    // Compared as a whole, so a blit that reported failure after drawing some of its rows would be
    // noticed too.
    EXPECT_EQ(Back(), before);
    EXPECT_FALSE(dd->Blit(id, 0, 0, nullptr));
    // The largest position that fits: 576 + 64 = 640 and 416 + 64 = 480, so touching both edges is
    // allowed.
    const RECT fits{0, 0, 64, 64};
    EXPECT_TRUE(dd->Blit(id, kW - 64, kH - 64, &fits));
}

TEST_F(DisplayTest, ColourKeyLeavesIndexZeroOut) {
    Create();
    const int ground = Load("ground.bmp", Solid(8, 8, 5));
    BmpBuilder sprite;
    sprite.width = 8;
    sprite.height = 8;
    sprite.pixel = [](int x, int y) { return uint8_t((x + y) % 2 ? 0 : 9); };
    const int keyed = Load("keyed.bmp", sprite.Bytes());
    // The same bytes as the keyed picture, so the colour key is the one difference between the
    // two.
    const int opaque = Load("opaque.bmp", sprite.Bytes());
    dd->SetColorKey(keyed, 0, 0);
    EXPECT_EQ(dd->m_bColorKey[keyed], 1);
    EXPECT_EQ(dd->m_bColorKey[opaque], 0);

    const RECT rc{0, 0, 8, 8};
    ASSERT_TRUE(dd->Blit(ground, 0, 0, &rc));
    // The ground lies under both copies. Without it, an index 0 that was skipped and one that was
    // drawn would both read 0.
    ASSERT_TRUE(dd->Blit(ground, 20, 0, &rc));
    ASSERT_TRUE(dd->Blit(keyed, 0, 0, &rc));
    ASSERT_TRUE(dd->Blit(opaque, 20, 0, &rc));
    const auto back = Back();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t s = sprite.pixel(x, y);
            // At (1, 0) the sprite holds 0: the keyed copy leaves the ground's 5 there, the opaque
            // one writes 0. At (0, 0) both give 9.
            EXPECT_EQ(back[size_t(y * kW + x)], s == 0 ? 5 : s);
            EXPECT_EQ(back[size_t(y * kW + 20 + x)], s);
        }
    }
}

TEST_F(DisplayTest, BadIdsAndMissingPicturesDrawNothing) {
    Create();
    const RECT rc{0, 0, 1, 1};
    // -1, 100 and 1 << 30 lie outside the picture table, and SetColorKey must ignore them instead
    // of writing past its array. 0, 17 and 99 are valid slots with nothing loaded.
    for (int id : {-1, 0, 17, 99, 100, 1 << 30}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(dd->Blit(id, 0, 0, &rc));
        dd->SetColorKey(id, 0, 0);
    }
    // No p.bmp exists here, and a missing file makes LoadSurface throw. A plain FALSE therefore
    // shows that the id is checked before the file is opened.
    EXPECT_FALSE(dd->LoadSurface(100, "p.bmp"));
    EXPECT_FALSE(dd->LoadSurface(-1, "p.bmp"));
    EXPECT_EQ(dd->m_bColorKey[0], 1);  // a key set before the load still counts
}

// Each picture that gets no surface is counted and noted with its reason in
// plain English, for the program to name once the start-up gives up.
TEST_F(DisplayTest, PicturesThatCannotBeCopiedGetNoSurface) {
    Create();
    // The list is kept outside the CDD and can hold entries from earlier work, so it is emptied
    // before counting from zero and again at the end.
    ClearPictureFailures();
    auto with = [](auto change) {
        BmpBuilder b;
        change(b);
        return b.Bytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool box;            // the loader shows its own message
        const char* reason;  // in the noted failure
    } cases[] = {
        {"24-bit", with([](BmpBuilder& b) { b.bitCount = 24; }), false, "a 24-bit picture; only 8-bit"},
        {"32-bit", with([](BmpBuilder& b) { b.bitCount = 32; }), false, "a 32-bit picture"},
        {"4-bit", with([](BmpBuilder& b) { b.bitCount = 4; }), false, "a 4-bit picture"},
        {"1-bit", with([](BmpBuilder& b) { b.bitCount = 1; }), false, "a 1-bit picture"},
        {"RLE8", with([](BmpBuilder& b) { b.compression = 1; }), false, "compressed (RLE8)"},
        {"compression 9", with([](BmpBuilder& b) { b.compression = 9; }), false, "compressed (compression 9)"},
        {"top-down", with([](BmpBuilder& b) { b.height = -3; }), true, "top row first"},
        {"rows cut", Truncated(BmpBuilder().Bytes(), 14 + 40 + 1024 + 5), true, "before the last of its pixel rows"},
        {"not a BMP", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, "does not start with \"BM\""},
        {"wider than a picture may be",
         with([](BmpBuilder& b) { b.width = 20000; b.height = 1; b.rowsWritten = 1; }), true,
         "larger than a picture may be"},
    };
    const auto before = Back();
    int failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t boxes = headless->MessageBoxes().size();
        BOOL loaded = TRUE;
        const int id = Load("bad.bmp", c.bytes, &loaded);
        EXPECT_FALSE(loaded);
        // A file that was opened but refused still leaves its image object in the slot, without a
        // surface. Code that walks m_pImage can't take a set pointer for a picture that can be
        // drawn.
        EXPECT_NE(dd->m_pImage[id], nullptr);
        EXPECT_EQ(headless->MessageBoxes().size(), boxes + (c.box ? 1 : 0));
        EXPECT_EQ(dd->m_pSurface[id], nullptr);
        const RECT rc{0, 0, 1, 1};
        EXPECT_FALSE(dd->Blit(id, 0, 0, &rc));
        ++failures;
        EXPECT_EQ(dd->m_nFailedPictures, failures);
        ASSERT_EQ(PictureFailures().size(), size_t(failures));
        EXPECT_EQ(PictureFailures().back().strFile, "bad.bmp");
        EXPECT_FALSE(PictureFailures().back().bNotFound);
        EXPECT_NE(PictureFailures().back().strReason.find(c.reason), std::string::npos)
            << PictureFailures().back().strReason;
    }
    EXPECT_EQ(Back(), before);
    ClearPictureFailures();
}

TEST_F(DisplayTest, FileThatCannotBeOpenedThrowsOutOfLoadSurface) {
    Create();
    ClearPictureFailures();
    EXPECT_THROW(dd->LoadSurface(0, "missing.bmp"), CFileException);
    // Unlike a refused picture, a file that can't be opened leaves no image object behind, and the
    // caller gets an exception instead of FALSE. The failure is still noted and counted before it
    // leaves LoadSurface.
    EXPECT_EQ(dd->m_pImage[0], nullptr);
    EXPECT_EQ(dd->m_pSurface[0], nullptr);
    EXPECT_TRUE(headless->MessageBoxes().empty());
    // Noted as not there at all, so that the folders searched can be named.
    ASSERT_EQ(PictureFailures().size(), 1u);
    EXPECT_EQ(PictureFailures()[0].strFile, "missing.bmp");
    EXPECT_TRUE(PictureFailures()[0].bNotFound);
    EXPECT_EQ(dd->m_nFailedPictures, 1);
    ClearPictureFailures();
}

TEST_F(DisplayTest, SurfaceThatCannotBeMadeFailsTheLoad) {
    Create();
    // Switched on after Create, so it is the picture's own surface that can't be made. The file is
    // good, and the image stays loaded and drawable while the load as a whole fails.
    faults->surfaceCreate = true;
    BOOL loaded = TRUE;
    const int id = Load("p.bmp", Solid(4, 4, 1), &loaded);
    EXPECT_FALSE(loaded);
    ASSERT_NE(dd->m_pImage[id], nullptr);
    EXPECT_TRUE(dd->m_pImage[id]->IsDrawable8Bit());
    EXPECT_EQ(dd->m_pSurface[id], nullptr);
}

TEST_F(DisplayTest, PaletteComesFromA256ColourTable) {
    Create();
    BmpBuilder b;
    const int id = Load("pal.bmp", b.Bytes());
    ASSERT_TRUE(dd->SetPalette(dd->m_pImage[id]));
    const auto pal = headless->Palette();
    ASSERT_EQ(pal.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        uint8_t bgr[3];
        b.color(i, bgr);
        // File entries are stored blue, green, red, while the display takes red first, hence
        // bgr[2] for red. A copy in file order would swap red and blue.
        EXPECT_EQ(pal[size_t(i)].red, bgr[2]);
        EXPECT_EQ(pal[size_t(i)].green, bgr[1]);
        EXPECT_EQ(pal[size_t(i)].blue, bgr[0]);
        EXPECT_EQ(pal[size_t(i)].flags, 0);
        EXPECT_EQ(dd->m_pPalette[size_t(i)].red, bgr[2]);
    }
}

TEST_F(DisplayTest, PaletteRefusesOtherColourCounts) {
    Create();
    BmpBuilder b16;
    b16.clrUsed = 16;
    BmpBuilder b24;
    b24.bitCount = 24;
    const int id16 = Load("p16.bmp", b16.Bytes());
    const int id24 = Load("p24.bmp", b24.Bytes());
    // 100 bytes are the 14 and 40 byte headers and 46 of the 1024 bytes of colour table, so the
    // image ends up empty. The 16-colour picture is sound and is refused for its colour count
    // alone.
    const int idBad = Load("bad.bmp", Truncated(BmpBuilder().Bytes(), 100));
    for (int id : {id16, id24, idBad}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(dd->SetPalette(dd->m_pImage[id]));
        EXPECT_EQ(dd->m_pPalette, nullptr);
    }
    EXPECT_TRUE(headless->Palette().empty());
    EXPECT_FALSE(dd->SetPalette(nullptr));

    const int good = Load("good.bmp", BmpBuilder().Bytes());
    // Here the picture has all 256 colours, so the failure comes from the display refusing the
    // palette, and SetPalette must pass it on.
    faults->paletteSet = true;
    EXPECT_FALSE(dd->SetPalette(dd->m_pImage[good]));
}

TEST_F(DisplayTest, FlipShowsTheBackBufferThroughThePalette) {
    Create();
    const int pal = Load("pal.bmp", BmpBuilder().Bytes());
    ASSERT_TRUE(dd->SetPalette(dd->m_pImage[pal]));
    const int id = Load("p.bmp", Solid(16, 16, 77));
    const RECT rc{0, 0, 16, 16};
    ASSERT_TRUE(dd->Blit(id, 300, 200, &rc));
    // Taken before the flip, which exchanges the two buffers: afterwards the drawn frame can be
    // read only as the presented one.
    const auto drawn = Back();
    dd->Flip();
    std::vector<uint8_t> shown;
    std::vector<plat::PaletteEntry> shownPalette;
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&shown, &shownPalette));
    EXPECT_EQ(shown, drawn);
    EXPECT_EQ(shown[size_t(200 * kW + 300)], 77);
    ASSERT_EQ(shownPalette.size(), 256u);
    EXPECT_EQ(shownPalette[77].red, dd->m_pPalette[77].red);
    // The back buffer now holds the frame that was visible before (cleared).
    const auto back = Back();
    EXPECT_EQ(std::count(back.begin(), back.end(), 0), kW * kH);
}

TEST_F(DisplayTest, LostSurfacesComeBackAtTheFlip) {
    Create();
    BmpBuilder b;
    b.width = 12;
    b.height = 5;
    const int id = Load("p.bmp", b.Bytes());
    const RECT rc{0, 0, 12, 5};
    headless->LoseSurfaces();
    // Blit doesn't repair a lost surface, it just fails. The repair waits for the next Flip, so
    // whatever is drawn in between is missing from that frame.
    EXPECT_FALSE(dd->Blit(id, 0, 0, &rc));
    dd->Flip();  // lost: restores the display and the pictures, then shows
    ASSERT_TRUE(dd->Blit(id, 0, 0, &rc));
    const auto back = Back();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(back[size_t(y * kW + x)], b.pixel(x, y));
    // The flip above came before the picture could be drawn again, so a second one is needed to
    // bring it to the screen.
    dd->Flip();
    std::vector<uint8_t> shown;
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&shown, nullptr));
    EXPECT_EQ(shown[0], b.pixel(0, 0));
}

// A loaded picture's rows live in its surface only; the image keeps what
// the game reads of it (size, colour table) and reads its file again when a
// loss makes the display copy the picture in anew. A file gone or holding
// another picture by then leaves the surface as it was, with one line on
// standard error, and the game goes on.
TEST_F(DisplayTest, PicturesAreHeldOnceAndReadAgainAfterALoss) {
    Create();
    BmpBuilder b;
    b.width = 12;
    b.height = 5;
    const int id = Load("p.bmp", b.Bytes());
    CBmpImage* image = dd->m_pImage[id];
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->BitsReleased());
    EXPECT_EQ(image->GetBits(), nullptr);
    EXPECT_LT(image->m_nDIBSize, size_t(40 + 1024 + 16 * 5));  // headers and colour table only
    EXPECT_EQ(image->GetHeight(), 5);
    EXPECT_TRUE(image->IsDrawable8Bit());
    ASSERT_TRUE(dd->SetPalette(image));
    // Entries are 4 bytes with red third, so red of colour 3 is byte 4 * 3 + 2 = 14. The table
    // must still be readable here although the rows are gone.
    EXPECT_EQ(dd->m_pPalette[3].red, image->GetColorTable()[4 * 3 + 2]);

    const RECT rc{0, 0, 12, 5};
    // Blits afresh from the surface on each call, so it tests what the surface holds now and not
    // what an earlier blit left in the back buffer.
    auto expectDrawn = [&](const std::function<uint8_t(int, int)>& pixel) {
        ASSERT_TRUE(dd->Blit(id, 0, 0, &rc));
        const auto back = Back();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 12; ++x) ASSERT_EQ(back[size_t(y * kW + x)], pixel(x, y)) << x << "," << y;
    };
    // The same picture in the file, other pixels: read again at the loss.
    BmpBuilder other = b;
    // Values run from 200 to 215. The size is still 12 by 5, which is why the new file is accepted
    // in place of the one first loaded.
    other.pixel = [](int x, int y) { return uint8_t(200 + x + y); };
    dir->Write("p.bmp", other.Bytes());
    headless->LoseSurfaces();
    dd->Flip();
    expectDrawn(other.pixel);
    EXPECT_TRUE(image->BitsReleased());

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // None of these may change the surface, so the picture from the step above stays the expected
    // one through all three, and the cases need no reset between them.
    const Case cases[] = {
        {"file removed", [&] { std::remove((dir->Path() + "/p.bmp").c_str()); }},
        {"another size", [&] { dir->Write("p.bmp", Solid(13, 5, 9)); }},
        {"not a picture", [&] { dir->Write("p.bmp", std::vector<uint8_t>(100, 'x')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        headless->LoseSurfaces();
        ::testing::internal::CaptureStderr();
        dd->Flip();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("p.bmp: could not be read again"), std::string::npos) << err;
        expectDrawn(other.pixel);
        // A failed second reading goes to standard error alone; the same bad file at its first
        // load would raise a box or an exception.
        EXPECT_TRUE(headless->MessageBoxes().empty());
    }
}

TEST_F(DisplayTest, ReloadingAnIdAndUncountedIdsLeakNothing) {
    Create();
    // Same id twice, and an id the counter never reached: the destructor
    // frees them all (the leak checker of the sanitizer build watches).
    dir->Write("a.bmp", Solid(4, 4, 1));
    // The second load into slot 3 has to release the image and surface of the first. Slot 50 lies
    // beyond a counter that is still 0, so clean-up must go through the slots and not stop at
    // m_nSurfaces.
    EXPECT_TRUE(dd->LoadSurface(3, "a.bmp"));
    EXPECT_TRUE(dd->LoadSurface(3, "a.bmp"));
    EXPECT_TRUE(dd->LoadSurface(50, "a.bmp"));
    EXPECT_EQ(dd->m_nSurfaces, 0);
    // Destroyed inside the test, so a crash or error while freeing is reported against it.
    dd.reset();
}

// An 8-bit picture written by ImageMagick shows the colours ImageMagick
// itself reads from it, pixel for pixel.
TEST_F(DisplayTest, ImageMagickPictureShowsItsOwnColours) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
    Create();
    ASSERT_TRUE(RunQuiet("convert -size 7x30 gradient:red-blue -rotate 90 -type Palette -compress none "
                         "BMP3:p8.bmp && convert p8.bmp -depth 8 rgb:p8.rgb"));
    // SetPalette takes only tables of 256 colours, so this second picture, a gradient of 256
    // steps, provides one.
    ASSERT_TRUE(RunQuiet("convert -size 8x256 gradient:yellow-navy -rotate 90 -type Palette -compress none "
                         "BMP3:g256.bmp"));
    const int id = dd->m_nSurfaces++;
    ASSERT_TRUE(dd->LoadSurface(id, "p8.bmp"));
    const int idPal = dd->m_nSurfaces++;
    ASSERT_TRUE(dd->LoadSurface(idPal, "g256.bmp"));
    EXPECT_EQ(dd->m_pImage[idPal]->GetNumColors(), 256);
    EXPECT_TRUE(dd->SetPalette(dd->m_pImage[idPal]));

    const RECT rc{0, 0, 30, 7};
    ASSERT_TRUE(dd->Blit(id, 0, 0, &rc));
    const auto back = Back();
    const auto rgb = dir->Read("p8.rgb");
    // Raw output has no header: 30 * 7 pixels of 3 bytes make 630. The size is checked first
    // because the loop below indexes straight into it.
    ASSERT_EQ(rgb.size(), size_t(30 * 7 * 3));
    const BYTE* table = dd->m_pImage[id]->GetColorTable();
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 30; ++x) {
            const uint8_t index = back[size_t(y * kW + x)];
            // Guards the table reads that follow, since an index at or above the colour count
            // would look past the last entry.
            ASSERT_LT(index, dd->m_pImage[id]->GetNumColors());
            // Pixel (1, 2) starts at (2 * 30 + 1) * 3 = 183. The raw bytes run red, green, blue
            // and the table blue, green, red, so the offsets below run in opposite directions.
            const size_t at = size_t(y * 30 + x) * 3;
            EXPECT_EQ(table[4 * index + 2], rgb[at + 0]) << x << "," << y;
            EXPECT_EQ(table[4 * index + 1], rgb[at + 1]) << x << "," << y;
            EXPECT_EQ(table[4 * index + 0], rgb[at + 2]) << x << "," << y;
        }
    }
}

}  // namespace
