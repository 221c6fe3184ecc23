// A test fixture that runs each test on a fresh headless backend and leaves
// no device behind: the sound device and the play observer are cleared
// before the backend goes.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "sound/CSound.h"

class HeadlessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        headless = plat::InstallHeadless();
    }
    void TearDown() override {
        g_pSoundPlayObserver = nullptr;
        ReleaseSoundDevice();
        plat::Reset();
        headless = nullptr;
    }

    plat::Headless* headless = nullptr;
};
