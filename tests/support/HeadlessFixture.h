// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A test fixture that runs each test on a fresh headless backend behind the
// test-side fault decorator and leaves no device behind: the sound device is
// released before the backend goes. With small helpers for the platform's
// surfaces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/headless/headless.h"
#include "sound/CSound.h"
#include "support/Faults.h"

class HeadlessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FaultyHeadless installed = InstallHeadlessWithFaults();
        headless = installed.headless;
        faults = std::move(installed.faults);
        ASSERT_NE(headless, nullptr);
    }
    void TearDown() override {
        ReleaseSoundDevice();
        plat::Reset();
        headless = nullptr;
        faults.reset();
    }

    // A fresh backend in place of the test's, the sound device released
    // first (a test that runs the application more than once).
    void ReinstallBackend() {
        ReleaseSoundDevice();
        plat::Reset();
        FaultyHeadless installed = InstallHeadlessWithFaults();
        headless = installed.headless;
        faults = std::move(installed.faults);
    }

    // A display of the installed backend.
    std::unique_ptr<plat::Display> MakeDisplay() {
        std::unique_ptr<plat::Display> d;
        EXPECT_EQ(plat::Video().CreateDisplay(&d), S_OK);
        return d;
    }

    // A surface of the given size filled by fill(x, y).
    template <typename Fill>
    std::unique_ptr<plat::Surface> MakeSurface(plat::Display& display, int w, int h, Fill fill) {
        std::unique_ptr<plat::Surface> s;
        EXPECT_EQ(display.CreateSurface(w, h, &s), S_OK);
        if (!s) return s;
        plat::LockedRect r;
        EXPECT_EQ(s->Lock(&r), S_OK);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) r.bits[y * r.pitch + x] = static_cast<uint8_t>(fill(x, y));
        }
        s->Unlock();
        return s;
    }

    // The surface's pixels, width x height, without row padding.
    static std::vector<uint8_t> Read(plat::Surface& s) {
        plat::LockedRect r;
        std::vector<uint8_t> out;
        if (s.Lock(&r) != S_OK) return out;
        for (int y = 0; y < r.height; ++y) out.insert(out.end(), r.bits + y * r.pitch, r.bits + y * r.pitch + r.width);
        s.Unlock();
        return out;
    }

    plat::Headless* headless = nullptr;
    std::shared_ptr<Faults> faults;  // what the installed services are to fail
};

// The name the platform's own tests know the fixture by.
using HeadlessTest = HeadlessFixture;
