// Demo files: what the parser takes and refuses, what the writer writes, and
// the input a playing demo hands the game tick by tick.
#include <gtest/gtest.h>

#include "replay/Demo.h"
#include "replay/DemoInput.h"

namespace {

// Blank lines and lines that begin with # give no tick, so the eight lines here leave three. The
// last line has no keys and ends in CR LF, which must not be taken for part of BUTTONS.
TEST(DemoFile, SkipsBlankAndCommentLinesAndReadsKeysAsHex) {
    const std::string text =
        "pexa-demo 1\n"
        "seed 4294967295\n"
        "# a comment\n"
        "\n"
        "0 0 0 1c\n"
        "-1000 7 3 c8 CB 01\n"
        "#0 0 0 01\n"
        "5 -5 1\r\n";
    Demo demo;
    std::string error;
    ASSERT_TRUE(ParseDemo(text, &demo, &error)) << error;
    // The largest value 32 unsigned bits hold; the next one up is refused in the cases below.
    EXPECT_EQ(demo.seed, 4294967295u);
    ASSERT_EQ(demo.ticks.size(), 3u);
    EXPECT_EQ(demo.ticks[0].keys, std::vector<uint8_t>{0x1c});
    EXPECT_EQ(demo.ticks[1].dx, -1000);
    EXPECT_EQ(demo.ticks[1].dy, 7);
    EXPECT_EQ(demo.ticks[1].buttons, 3);
    // Hex digits may be of either case, and the parser keeps the keys in the order of the line: CB
    // stays between c8 and 01.
    EXPECT_EQ(demo.ticks[1].keys, (std::vector<uint8_t>{0xc8, 0xcb, 0x01}));
    EXPECT_EQ(demo.ticks[2].dx, 5);
    EXPECT_TRUE(demo.ticks[2].keys.empty());
}

TEST(DemoFile, RefusesWhatIsNotADemo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "line 1"},
        {"pexa-demo 2\nseed 1\n", "line 1"},
        {"pexa-demo 1\n", "line 2"},
        {"pexa-demo 1\nseed -1\n", "line 2"},
        {"pexa-demo 1\nseed 4294967296\n", "line 2"},
        {"pexa-demo 1\nseed 1 2\n", "line 2"},
        {"pexa-demo 1\n# comment before the seed\nseed 1\n", "line 2"},
        {"pexa-demo 1\nseed 1\n0 0\n", "line 3"},
        {"pexa-demo 1\nseed 1\n0 0 4\n", "BUTTONS"},
        {"pexa-demo 1\nseed 1\n0 0 -1\n", "BUTTONS"},
        {"pexa-demo 1\nseed 1\nx 0 0\n", "DX"},
        {"pexa-demo 1\nseed 1\n0 2147483648 0\n", "DY"},
        {"pexa-demo 1\nseed 1\n0 0 0 1\n", "KEY"},
        {"pexa-demo 1\nseed 1\n0 0 0 1cc\n", "KEY"},
        {"pexa-demo 1\nseed 1\n0 0 0 zz\n", "KEY"},
        {"pexa-demo 1\nseed 1\n0  0 0\n", "DY"},
        {"pexa-demo 1\nseed 1\n0 0 0 \n", "KEY"},
        {"pexa-demo 1\nseed 1\n\n0 0 0 1c\n 0 0 0\n", "line 5"},
    };
    for (const auto& [text, where] : cases) {
        SCOPED_TRACE(text);
        Demo demo;
        std::string error;
        EXPECT_FALSE(ParseDemo(text, &demo, &error));
        EXPECT_NE(error.find(where), std::string::npos) << error;
    }
}

// The writer sorts the keys and drops repeats, so d0 01 d0 4f goes out as 01 4f d0. What reads
// back equals the written line, not the order in which the tick was filled.
TEST(DemoFile, WritesLinesThatReadBackTheSame) {
    DemoTick tick;
    tick.dx = -3;
    tick.dy = 2147483647;
    tick.buttons = 2;
    tick.keys = {0xd0, 0x01, 0xd0, 0x4f};
    EXPECT_EQ(FormatDemoHeader(7), "pexa-demo 1\nseed 7\n");
    EXPECT_EQ(FormatDemoTick(tick), "-3 2147483647 2 01 4f d0\n");
    EXPECT_EQ(FormatDemoTick(DemoTick{}), "0 0 0\n");
    Demo demo;
    std::string error;
    ASSERT_TRUE(ParseDemo(FormatDemoHeader(7) + FormatDemoTick(tick), &demo, &error)) << error;
    EXPECT_EQ(demo.ticks[0].keys, (std::vector<uint8_t>{0x01, 0x4f, 0xd0}));
}

// The devices a playing demo puts in front of the game.
class DemoPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ParseDemo("pexa-demo 1\nseed 1\n10 -20 1 1c c8\n0 0 2\n", &demo, &error));
        input.SetDemo(&demo);
        keyboard = MakePlaybackDevice(plat::DeviceKind::Keyboard, nullptr, &input);
        mouse = MakePlaybackDevice(plat::DeviceKind::Mouse, nullptr, &input);
    }
    plat::MouseState ReadMouse() {
        plat::MouseState s{};
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so compiles
        // only in functions returning void.
        EXPECT_EQ(mouse->GetDeviceState(sizeof s, &s), S_OK);
        return s;
    }
    // The order matters: members are destroyed last to first, so the devices go before the input
    // they were given, and the input before its demo.
    Demo demo;
    CDemoInput input;
    std::unique_ptr<plat::InputDevice> keyboard, mouse;
};

TEST_F(DemoPlayback, HandsOutEachTicksKeysAndMouseThenNothing) {
    // Left unset on purpose of the check below: the device has to write all 256 entries, the
    // released keys as zeros too.
    uint8_t keys[256];
    input.BeginTick(0);
    EXPECT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), S_OK);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], (k == 0x1c || k == 0xc8) ? 0x80 : 0) << k;
    plat::MouseState first = ReadMouse();
    EXPECT_EQ(first.lX, 10);
    EXPECT_EQ(first.lY, -20);
    EXPECT_EQ(first.rgbButtons[0], 0x80);
    EXPECT_EQ(first.rgbButtons[1], 0);
    // A second read in the same tick: no more movement, the same buttons.
    plat::MouseState again = ReadMouse();
    EXPECT_EQ(again.lX, 0);
    EXPECT_EQ(again.lY, 0);
    EXPECT_EQ(again.rgbButtons[0], 0x80);

    input.BeginTick(1);
    plat::MouseState second = ReadMouse();
    // BUTTONS is a bit mask: 1 on the first tick set rgbButtons[0], 2 on this one sets
    // rgbButtons[1].
    EXPECT_EQ(second.rgbButtons[0], 0);
    EXPECT_EQ(second.rgbButtons[1], 0x80);

    // After the last tick line: no key, no movement, no button.
    for (size_t t : {2u, 3u, 1000u}) {
        // The demo has ticks 0 and 1, so 2 is the first index past its end and 1000 lies far
        // beyond it.
        input.BeginTick(t);
        ASSERT_EQ(keyboard->GetDeviceState(256, keys), S_OK);
        for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], 0);
        plat::MouseState none = ReadMouse();
        EXPECT_EQ(none.lX, 0);
        EXPECT_EQ(none.lY, 0);
        EXPECT_EQ(none.rgbButtons[0] | none.rgbButtons[1], 0);
    }
}

TEST_F(DemoPlayback, MovementOfATickWithoutAMouseReadIsNotCarriedOver) {
    input.BeginTick(0);  // the title screen: the mouse is not read
    input.BeginTick(1);
    // Tick 1 has no movement of its own, so a 10 or -20 here could come only from the unread tick
    // 0.
    plat::MouseState s = ReadMouse();
    EXPECT_EQ(s.lX, 0);
    EXPECT_EQ(s.lY, 0);
}

TEST_F(DemoPlayback, TheRecordingMouseNotesWhatTheReadsReported) {
    // The wrapper takes over the fixture's mouse, so ReadMouse(), which goes through that pointer,
    // can't be used from here on.
    auto recording = MakeRecordingMouse(std::move(mouse), &input);
    input.BeginTick(0);
    EXPECT_FALSE(input.m_bMouseRead);
    plat::MouseState s{};
    ASSERT_EQ(recording->GetDeviceState(sizeof s, &s), S_OK);
    // This read reports no movement, and the 10 and -20 checked below must survive it.
    ASSERT_EQ(recording->GetDeviceState(sizeof s, &s), S_OK);
    EXPECT_TRUE(input.m_bMouseRead);
    EXPECT_EQ(input.m_nReadDx, 10);
    EXPECT_EQ(input.m_nReadDy, -20);
    EXPECT_EQ(input.m_nReadButtons, kDemoLeftButton);
    input.BeginTick(1);
    EXPECT_FALSE(input.m_bMouseRead);
}

}  // namespace
