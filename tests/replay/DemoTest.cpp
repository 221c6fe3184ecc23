// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Demo files: what the parser takes and refuses, what the writer writes, and
// the input a playing demo hands the game tick by tick.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "replay/Demo.h"
#include "replay/DemoInput.h"
#include "support/ToolFiles.h"

namespace {

// Only the tick lines count toward the demo: a blank line and a line that starts with # add
// nothing, even when, like "#0 0 0 01", the rest would read as a tick.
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
    // The largest seed that 32 bits hold; one more is refused in the next test.
    EXPECT_EQ(demo.seed, 4294967295u);
    ASSERT_EQ(demo.ticks.size(), 3u);
    EXPECT_EQ(demo.ticks[0].keys, std::vector<uint8_t>{0x1c});
    EXPECT_EQ(demo.ticks[1].dx, -1000);
    EXPECT_EQ(demo.ticks[1].dy, 7);
    EXPECT_EQ(demo.ticks[1].buttons, 3);
    // The keys stay in the order of the line, and hex digits are taken in either case: CB reads as
    // 0xcb.
    EXPECT_EQ(demo.ticks[1].keys, (std::vector<uint8_t>{0xc8, 0xcb, 0x01}));
    EXPECT_EQ(demo.ticks[2].dx, 5);
    // This line ends in \r\n. The carriage return must be dropped, or it would spoil the last
    // field.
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

// Nothing of a line is kept beyond a bound: a longer line is refused by its
// number, and an error quotes a bad field by its first few dozen bytes.
TEST(DemoFile, LongLinesAreRefusedAndErrorsQuoteLittle) {
    const std::string header = "pexa-demo 1\nseed 1\n";
    // The longest line with each key once: 25 bytes of numbers and 256 times 3 bytes of keys, 793
    // in all, well under the bound.
    const std::string allKeys = [] {
        std::string line = "-2147483648 -2147483648 3";
        for (int k = 0; k < 256; ++k) {
            // Room for a space, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", k);
            line += hex;
        }
        return line;
    }();
    // The bound is on the bytes of a line without its newline. "0 0 0" and 4091 spaces make
    // exactly 4096, so that line passes the length check and fails later on its empty KEY. The
    // bound holds for comments too: # and 4095 bytes read, # and 4096 do not. In a quoted field
    // the quote and the backslash are written as hex as well, so they can't be taken for the
    // message's own.
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // "" for a demo that reads
    } cases[] = {
        {"every key, the widest numbers", header + allKeys + "\n", ""},
        {"a line of exactly the bound", header + "0 0 0" + std::string(kDemoMaxLineBytes - 5, ' ') + "\n",
         "line 3: bad KEY ''"},
        {"a comment of exactly the bound", header + "#" + std::string(kDemoMaxLineBytes - 1, 'x') + "\n", ""},
        {"one byte over", header + "#" + std::string(kDemoMaxLineBytes, 'x') + "\n",
         "line 3: longer than 4096 bytes"},
        {"a megabyte of spaces", header + "0 0 0\n\n" + std::string(1 << 20, ' ') + "\n",
         "line 5: longer than 4096 bytes"},
        {"a long first line", std::string(1 << 20, 'p'), "line 1: longer than 4096 bytes"},
        {"a long seed line", "pexa-demo 1\nseed " + std::string(10000, '7'), "line 2: longer than 4096 bytes"},
        {"a long bad field", header + "0 0 0 " + std::string(4000, 'z') + "\n",
         "line 3: bad KEY 'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...' (two hex digits)"},
        {"bytes that do not print", header + std::string("\x01\xff'\\ 0 0\n"), "line 3: bad DX '\\x01\\xff\\x27\\x5c'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Demo demo;
        std::string error;
        const bool ok = ParseDemo(c.text, &demo, &error);
        if (c.error.empty()) {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok);
        // The error has to begin with the expected text; a case may leave out the tail, such as
        // the hint in brackets.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // Holds for the megabyte lines too, so an error can't grow with its input.
        EXPECT_LT(error.size(), 100u) << error;
    }
    // The loop only saw that this demo reads; here its keys and its lowest DX must have come
    // through whole.
    Demo demo;
    std::string error;
    ASSERT_TRUE(ParseDemo(header + allKeys + "\n", &demo, &error)) << error;
    ASSERT_EQ(demo.ticks.size(), 1u);
    EXPECT_EQ(demo.ticks[0].keys.size(), 256u);
    EXPECT_EQ(demo.ticks[0].dx, INT32_MIN);
}

// A demo file is read as a stream: the reader hands out one tick after the
// other and knows the demo's end only when the file ends. Only regular files
// are read; anything else is refused at once, naming the file.
TEST(DemoFile, TheReaderStreamsARegularFileAndRefusesOtherFiles) {
    ScratchDir dir("demo-reader");
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the reader opens it.
        std::ofstream(dir.File("d.demo")) << "pexa-demo 1\nseed 9\n1 2 0 1c\n# note\n\n3 4 1\n0 0 9\n";
    }
    CDemoReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(dir.File("d.demo"), &error)) << error;
    EXPECT_EQ(reader.Seed(), 9u);
    DemoTick tick;
    ASSERT_EQ(reader.Next(&tick, &error), CDemoReader::kTick);
    EXPECT_EQ(tick.dx, 1);
    EXPECT_EQ(tick.keys, std::vector<uint8_t>{0x1c});
    ASSERT_EQ(reader.Next(&tick, &error), CDemoReader::kTick);
    EXPECT_EQ(tick.dy, 4);
    EXPECT_TRUE(tick.keys.empty());
    ASSERT_EQ(reader.Next(&tick, &error), CDemoReader::kError);
    EXPECT_EQ(error, dir.File("d.demo") + ": line 7: bad BUTTONS '9' (0 to 3)");
    // An error ends the stream, so a caller that goes on asking gets the end and not a tick.
    EXPECT_EQ(reader.Next(&tick, &error), CDemoReader::kEnd);

    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const std::pair<std::string, std::string> refused[] = {
        {dir.File("fifo"), "not a regular file (a named pipe)"},
        {"/dev/zero", "not a regular file (a character device)"},
        {dir.Path(), "Is a directory"},
        {dir.File("none.demo"), "No such file or directory"},
    };
    for (const auto& [path, why] : refused) {
        SCOPED_TRACE(path);
        CDemoReader other;
        EXPECT_FALSE(other.Open(path, &error));
        EXPECT_EQ(error, path + ": " + why);
    }
}

TEST(DemoFile, WritesLinesThatReadBackTheSame) {
    DemoTick tick;
    tick.dx = -3;
    tick.dy = 2147483647;
    tick.buttons = 2;
    // Out of order and with d0 twice: the writer sorts the keys and writes each once.
    tick.keys = {0xd0, 0x01, 0xd0, 0x4f};
    EXPECT_EQ(FormatDemoHeader(7), "pexa-demo 1\nseed 7\n");
    EXPECT_EQ(FormatDemoTick(tick), "-3 2147483647 2 01 4f d0\n");
    // Without keys the line ends right after BUTTONS; a space there would read back as an empty
    // KEY.
    EXPECT_EQ(FormatDemoTick(DemoTick{}), "0 0 0\n");
    Demo demo;
    std::string error;
    ASSERT_TRUE(ParseDemo(FormatDemoHeader(7) + FormatDemoTick(tick), &demo, &error)) << error;
    EXPECT_EQ(demo.ticks[0].keys, (std::vector<uint8_t>{0x01, 0x4f, 0xd0}));
}

// The devices a playing demo puts in front of the game.
class DemoPlayback : public ::testing::Test {
protected:
    // Both devices share one CDemoInput, so a single StartTick sets what keyboard and mouse
    // report.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ParseDemo("pexa-demo 1\nseed 1\n10 -20 1 1c c8\n0 0 2\n", &demo, &error));
        keyboard = MakePlaybackDevice(plat::DeviceKind::Keyboard, nullptr, &input);
        mouse = MakePlaybackDevice(plat::DeviceKind::Mouse, nullptr, &input);
    }
    // Starts tick t of the demo, as the session does: after the demo's last
    // line a tick without input.
    void BeginTick(size_t t) { input.StartTick(t < demo.ticks.size() ? &demo.ticks[t] : nullptr); }
    // EXPECT and not ASSERT, since gtest's ASSERT can only be used in functions that return void.
    plat::MouseState ReadMouse() {
        plat::MouseState s{};
        EXPECT_EQ(mouse->GetDeviceState(sizeof s, &s), S_OK);
        return s;
    }
    Demo demo;
    CDemoInput input;
    std::unique_ptr<plat::InputDevice> keyboard, mouse;
};

TEST_F(DemoPlayback, HandsOutEachTicksKeysAndMouseThenNothing) {
    uint8_t keys[256];
    BeginTick(0);
    EXPECT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), S_OK);
    // Exactly the two keys of the line are down, marked by the high bit as DirectInput does; every
    // other byte must be written as 0.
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

    BeginTick(1);
    plat::MouseState second = ReadMouse();
    // BUTTONS is a set of bits: 1 is the first button, 2 the second, so this tick lets go of one
    // and presses the other.
    EXPECT_EQ(second.rgbButtons[0], 0);
    EXPECT_EQ(second.rgbButtons[1], 0x80);

    // After the last tick line: no key, no movement, no button.
    for (size_t t : {2u, 3u, 1000u}) {
        // The demo has ticks 0 and 1, so from 2 on StartTick gets a null pointer.
        BeginTick(t);
        ASSERT_EQ(keyboard->GetDeviceState(256, keys), S_OK);
        for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], 0);
        plat::MouseState none = ReadMouse();
        EXPECT_EQ(none.lX, 0);
        EXPECT_EQ(none.lY, 0);
        EXPECT_EQ(none.rgbButtons[0] | none.rgbButtons[1], 0);
    }
}

TEST_F(DemoPlayback, MovementOfATickWithoutAMouseReadIsNotCarriedOver) {
    BeginTick(0);  // the title screen: the mouse is not read
    BeginTick(1);
    plat::MouseState s = ReadMouse();
    // Tick 0 moved by 10 and -20, tick 1 by nothing; any other value here would be left over from
    // tick 0.
    EXPECT_EQ(s.lX, 0);
    EXPECT_EQ(s.lY, 0);
}

TEST_F(DemoPlayback, TheRecordingMouseNotesWhatTheReadsReported) {
    // The recording mouse takes over the fixture's mouse, which is null from here on, so ReadMouse
    // can't be used in this test.
    auto recording = MakeRecordingMouse(std::move(mouse), &input);
    BeginTick(0);
    EXPECT_FALSE(input.m_bMouseRead);
    plat::MouseState s{};
    ASSERT_EQ(recording->GetDeviceState(sizeof s, &s), S_OK);
    // The second read reports no movement. The noted movement must still be 10 and -20, the sum of
    // both reads and not the last one.
    ASSERT_EQ(recording->GetDeviceState(sizeof s, &s), S_OK);
    EXPECT_TRUE(input.m_bMouseRead);
    EXPECT_EQ(input.m_nReadDx, 10);
    EXPECT_EQ(input.m_nReadDy, -20);
    EXPECT_EQ(input.m_nReadButtons, kDemoLeftButton);
    BeginTick(1);
    // Starting a tick clears the mark, so it tells of reads in the current tick only.
    EXPECT_FALSE(input.m_bMouseRead);
}

}  // namespace
