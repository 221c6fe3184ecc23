// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CKeyboard over the headless input: creation, the per-tick snapshot, focus
// loss and the bounded re-acquire.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "input/CKeyboard.h"
#include "support/HeadlessFixture.h"

namespace {

class KeyboardTest : public HeadlessFixture {
protected:
    void Press(std::initializer_list<int> codes) {
        uint8_t keys[256] = {};
        for (int c : codes) keys[c] = 0x80;
        headless->SetKeys(keys);
    }
};

TEST_F(KeyboardTest, ConstructedKeyboardReadsNothing) {
    CKeyboard kb(nullptr);
    EXPECT_EQ(kb.m_pDI, nullptr);
    EXPECT_EQ(kb.m_pDevice, nullptr);
    Press({DIK_RETURN});
    EXPECT_EQ(kb.Read(), S_OK);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(kb.IsKeyDown(k), 0);
}

TEST_F(KeyboardTest, CreateReturnsTheFirstFailure) {
    struct Case {
        const char* what;
        std::function<void(Faults&)> fault;
        bool deviceMade;
    } cases[] = {
        {"input system", [](Faults& f) { f.inputCreate = true; }, false},
        {"device", [](Faults& f) { f.keyboardDevice = true; }, false},
        {"data format", [](Faults& f) { f.keyboardFormat = true; }, true},
        {"cooperative level", [](Faults& f) { f.keyboardCooperative = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.fault(*faults);
        CKeyboard kb(nullptr);
        EXPECT_LT(kb.Create(), 0);
        EXPECT_EQ(kb.m_pDevice != nullptr, c.deviceMade);
        // Whatever was made, a read returns without blocking.
        Press({DIK_ESCAPE});
        kb.Read();
        EXPECT_EQ(kb.IsKeyDown(DIK_ESCAPE), 0);
    }
}

TEST_F(KeyboardTest, FirstReadAcquiresAndTheNextSeesTheKeys) {
    CKeyboard kb(nullptr);
    ASSERT_EQ(kb.Create(), S_OK);
    Press({DIK_UP, DIK_NUMPAD1});
    // Not acquired at creation: this read acquires and keeps the old snapshot.
    EXPECT_EQ(kb.Read(), S_OK);
    EXPECT_EQ(kb.IsKeyDown(DIK_UP), 0);
    EXPECT_EQ(kb.Read(), S_OK);
    EXPECT_EQ(kb.IsKeyDown(DIK_UP), 1);
    EXPECT_EQ(kb.IsKeyDown(DIK_NUMPAD1), 1);
    EXPECT_EQ(kb.IsKeyDown(DIK_DOWN), 0);
    EXPECT_EQ(kb.IsKeyDown(0x02), 0);  // the main row's 1 is another key
    // Levels, not presses: held keys read down on every tick.
    for (int i = 0; i < 3; ++i) {
        kb.Read();
        EXPECT_EQ(kb.IsKeyDown(DIK_UP), 1);
    }
}

TEST_F(KeyboardTest, OnlyBitSevenMeansDown) {
    CKeyboard kb(nullptr);
    ASSERT_EQ(kb.Create(), S_OK);
    uint8_t keys[256] = {};
    keys[10] = 0x7F;
    keys[11] = 0x80;
    keys[12] = 0xFF;
    keys[13] = 0x01;
    headless->SetKeys(keys);
    kb.Read();
    kb.Read();
    EXPECT_EQ(kb.IsKeyDown(10), 0);
    EXPECT_EQ(kb.IsKeyDown(11), 1);
    EXPECT_EQ(kb.IsKeyDown(12), 1);
    EXPECT_EQ(kb.IsKeyDown(13), 0);
    for (int bad : {-1, 256, 1000, -100000}) EXPECT_EQ(kb.IsKeyDown(bad), 0);
}

TEST_F(KeyboardTest, FocusLossReleasesEveryKeyUntilTheFocusComesBack) {
    CKeyboard kb(nullptr);
    ASSERT_EQ(kb.Create(), S_OK);
    Press({DIK_LEFT});
    kb.Read();
    kb.Read();
    ASSERT_EQ(kb.IsKeyDown(DIK_LEFT), 1);

    headless->SetFocus(false);
    Press({DIK_RIGHT});
    // The keys go up elsewhere: the first read after the loss reports them
    // released, so the gunman does not walk on while the window is away.
    EXPECT_EQ(kb.Read(), S_OK);
    EXPECT_EQ(kb.IsKeyDown(DIK_LEFT), 0);
    // Another window has the focus: each read gives up at once with the
    // denial and the snapshot stays as it was.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(kb.Read(), E_ACCESSDENIED);
        EXPECT_EQ(kb.IsKeyDown(DIK_LEFT), 0);
        EXPECT_EQ(kb.IsKeyDown(DIK_RIGHT), 0);
    }

    headless->SetFocus(true);
    Press({DIK_RIGHT});
    // The first read re-acquires and keeps the released snapshot; the next
    // one sees the current keys.
    EXPECT_EQ(kb.Read(), S_OK);
    EXPECT_EQ(kb.IsKeyDown(DIK_LEFT), 0);
    EXPECT_EQ(kb.IsKeyDown(DIK_RIGHT), 0);
    EXPECT_EQ(kb.Read(), S_OK);
    EXPECT_EQ(kb.IsKeyDown(DIK_LEFT), 0);
    EXPECT_EQ(kb.IsKeyDown(DIK_RIGHT), 1);
}

TEST_F(KeyboardTest, ReleaseLeavesAKeyboardThatReadsNothing) {
    CKeyboard kb(nullptr);
    ASSERT_EQ(kb.Create(), S_OK);
    kb.Read();
    kb.Release();
    EXPECT_EQ(kb.m_pDevice, nullptr);
    EXPECT_EQ(kb.m_pDI, nullptr);
    EXPECT_EQ(kb.Read(), S_OK);
    kb.Release();
}

}  // namespace
