// A test fixture that runs each test on a fresh headless backend and leaves
// no device behind: the sound device and the play observer are cleared
// before the backend goes.
#pragma once

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "sound/CSound.h"

class HeadlessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = plat::CreateHeadlessBackend();
        headless = backend.get();
        plat::Set(std::move(backend));
    }
    void TearDown() override {
        g_pSoundPlayObserver = nullptr;
        ReleaseSoundDevice();
        plat::Reset();
        headless = nullptr;
    }

    plat::Headless* headless = nullptr;
};
