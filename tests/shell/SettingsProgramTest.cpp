// The settings file as the program meets it: written only when asked, never
// over an existing file unless forced, read back to the defaults, overridden
// by --set, and a bad file never stops the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Headless(const std::string& more) {
    std::vector<std::string> args{"--headless", "--frames", "2", "--data", PEXA_TEST_DATA_DIR};
    if (!more.empty()) args.push_back(more);
    return args;
}

TEST(SettingsProgram, WriteConfigWritesTheDefaultsOnceAndOnlyWhenAsked) {
    ScratchDir dir("settings-write");
    const std::string home = "XDG_CONFIG_HOME=" + dir.Path();
    const std::string file = dir.File("pexa/pexa.ini");
    // A game run writes nothing.
    ProgramResult run = RunPexa(Headless(""), "", {home});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(file));

    ProgramResult wrote = RunPexa({"--write-config"}, "", {home});
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    ASSERT_TRUE(fs::exists(file));
    const std::string text = ReadText(file);
    EXPECT_NE(text.find("[display]"), std::string::npos);
    EXPECT_NE(text.find("[controller]"), std::string::npos);

    // It reads back without a word; a second write is refused and changes
    // nothing, unless forced.
    run = RunPexa(Headless(""), "", {home});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::ofstream(file, std::ios::app) << "# mine\n";
    ProgramResult again = RunPexa({"--write-config"}, "", {home});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find(file), std::string::npos) << again.err;
    EXPECT_EQ(ReadText(file), text + "# mine\n");
    ProgramResult forced = RunPexa({"--write-config", "--force"}, "", {home});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadText(file), text);

    // --config names another file.
    ProgramResult other = RunPexa({"--write-config", "--config", dir.File("other.ini")}, "", {home});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(ReadText(dir.File("other.ini")), text);
    EXPECT_EQ(RunPexa({"--force"}).status, 2);
}

TEST(SettingsProgram, BadSettingsWarnWithTheirPlaceAndTheGameStillRuns) {
    ScratchDir dir("settings-bad");
    std::ofstream(dir.File("pexa.ini")) << "[sound]\nvolume = loud\n[nonsense]\n";
    const std::string before = ReadText(dir.File("pexa.ini"));
    ProgramResult r = RunPexa({"--headless", "--frames", "2", "--data", PEXA_TEST_DATA_DIR, "--config",
                               dir.File("pexa.ini"), "--set", "display.bogus=1", "--set", "mouse.sensitivity=0.5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(dir.File("pexa.ini") + ":2:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir.File("pexa.ini") + ":3:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--set"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("sensitivity"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir.File("pexa.ini")), before);

    // A folder or a missing file in its place: a word or nothing, and a game.
    r = RunPexa({"--headless", "--frames", "1", "--data", PEXA_TEST_DATA_DIR, "--config", dir.Path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(dir.Path()), std::string::npos) << r.err;
    r = RunPexa({"--headless", "--frames", "1", "--data", PEXA_TEST_DATA_DIR, "--config", dir.File("none.ini")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
