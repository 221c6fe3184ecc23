// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// --render as a player meets it: the real program renders a golden demo
// through the real ffmpeg, and ffprobe and ffmpeg read the video back. The
// frames and the sound decoded from the lossless video are compared with
// those of the same demo played here through the game on the headless
// backend (its presented frames through their palette, its mixer's output
// after every tick).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/Render.h"
#include "replay/Demo.h"
#include "replay/Trace.h"
#include "support/GameFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string kGolden = std::string(PEXA_SOURCE_DIR) + "/tests/replay/golden/";
// A short demo with shots, their sounds and the music.
const std::string kDemo = "weapon2";

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr uint32_t kTickFrames = 44100 / 20;

bool HaveFfmpeg() { return HaveTool("ffmpeg") && HaveTool("ffprobe"); }

// What the game showed and played, tick by tick, on the headless backend.
struct Played {
    size_t ticks = 0;
    std::map<size_t, std::vector<uint8_t>> frames;  // tick (from 0): pixels, then palette as RGB
    std::vector<int16_t> sound;
};

Played PlayHere(const std::string& demoPath, const std::vector<size_t>& keep) {
    Played played;
    Demo demo;
    std::string error;
    EXPECT_TRUE(LoadDemo(demoPath, &demo, &error)) << error;
    GameOptions options;
    options.seed = demo.seed;
    options.rules = demo.rules;
    options.dataFiles = true;
    GameHarness game(options);
    EXPECT_TRUE(game.UsesDataFiles());
    for (size_t t = 0; t < demo.ticks.size(); ++t) {
        const DemoTick& d = demo.ticks[t];
        game.Tick(std::vector<int>(d.keys.begin(), d.keys.end()), d.dx, d.dy, d.buttons);
        ++played.ticks;
        if (std::find(keep.begin(), keep.end(), t) != keep.end()) {
            std::vector<uint8_t> pixels;
            std::vector<plat::PaletteEntry> palette;
            EXPECT_TRUE(plat::Video().GetPresentedFrame(&pixels, &palette));
            for (const plat::PaletteEntry& e : palette) pixels.insert(pixels.end(), {e.red, e.green, e.blue});
            played.frames[t] = pixels;
        }
        const std::vector<int16_t> mixed = game.headless->MixAudio(kTickFrames);
        played.sound.insert(played.sound.end(), mixed.begin(), mixed.end());
        if (!game.TakeMessages().empty()) break;  // the game quit in this tick
    }
    return played;
}

// A kept frame as RGB24, each pixel a scale x scale square.
std::string Scaled(const std::vector<uint8_t>& kept, int scale) {
    const uint8_t* palette = kept.data() + kWidth * kHeight;
    std::string rgb;
    rgb.reserve(size_t(kWidth) * kHeight * 3 * scale * scale);
    for (int y = 0; y < kHeight * scale; ++y)
        for (int x = 0; x < kWidth * scale; ++x) {
            const uint8_t* c = palette + 3 * kept[size_t(y / scale) * kWidth + size_t(x / scale)];
            rgb.append(reinterpret_cast<const char*>(c), 3);
        }
    return rgb;
}

// ffprobe's view of a file: for each stream ("video", "audio") and for
// "format" its fields.
std::map<std::string, std::map<std::string, std::string>> Probe(const std::string& file) {
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                  "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames:format="
                                  "duration",
                                  "-of", "compact=p=0", file});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const std::string& line : Lines(r.out)) {
        std::map<std::string, std::string> fields;
        std::stringstream items(line);
        for (std::string item; std::getline(items, item, '|');)
            if (const size_t eq = item.find('='); eq != std::string::npos)
                fields[item.substr(0, eq)] = item.substr(eq + 1);
        const std::string kind = fields.count("codec_type") ? fields["codec_type"] : "format";
        out[kind] = fields;
    }
    return out;
}

double Seconds(size_t ticks) { return double(ticks) / 20.0; }

std::vector<std::string> RenderArgs(const std::string& demo, const std::string& output) {
    return {"--render", demo, "--output", output, "--data", PEXA_TEST_DATA_DIR};
}

// The lossless video holds the game's very frames, at 1x and scaled, and
// its very sound; playing it changed nothing in the game (the trace).
TEST(Render, TheLosslessVideoHoldsTheGamesFramesAndSound) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg (with ffprobe) is not installed";
    const std::string demo = kGolden + kDemo + ".demo";
    const size_t ticks = Lines(ReadGzipText(kGolden + kDemo + ".trace.jsonl.gz")).size();
    ASSERT_GT(ticks, 10u);
    const std::vector<size_t> keep = {0, ticks / 2, ticks - 1};
    const Played played = PlayHere(demo, keep);
    ASSERT_EQ(played.ticks, ticks);

    for (int scale : {1, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ScratchDir dir("render");
        const std::string video = dir.File("clip.mkv");
        std::vector<std::string> args = RenderArgs(demo, video);
        args.insert(args.end(), {"--scale", std::to_string(scale), "--trace", dir.File("trace.jsonl")});
        ProgramResult r = RunPexa(args, "", {"TMPDIR=" + dir.Path()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");  // no progress line off a terminal
        EXPECT_EQ(ReadText(dir.File("trace.jsonl")), ReadGzipText(kGolden + kDemo + ".trace.jsonl.gz"));
        // The working files are gone: only the video and the trace are left.
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"clip.mkv", "trace.jsonl"}));

        auto probe = Probe(video);
        EXPECT_EQ(probe["video"]["codec_name"], "ffv1");
        EXPECT_EQ(probe["video"]["width"], std::to_string(kWidth * scale));
        EXPECT_EQ(probe["video"]["height"], std::to_string(kHeight * scale));
        EXPECT_EQ(probe["video"]["r_frame_rate"], "20/1");
        EXPECT_EQ(probe["video"]["nb_read_frames"], std::to_string(ticks));
        EXPECT_EQ(probe["audio"]["codec_name"], "flac");
        EXPECT_NEAR(std::atof(probe["format"]["duration"].c_str()), Seconds(ticks), 0.0015);

        std::string select;
        for (size_t t : keep) select += (select.empty() ? "eq(n\\," : "+eq(n\\,") + std::to_string(t) + ")";
        ProgramResult frames = RunProgram({"ffmpeg", "-v", "error", "-i", video, "-vf", "select=" + select,
                                           "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        ASSERT_EQ(frames.status, 0) << frames.err;
        const size_t frameBytes = size_t(kWidth) * kHeight * 3 * size_t(scale * scale);
        ASSERT_EQ(frames.out.size(), frameBytes * keep.size());
        for (size_t i = 0; i < keep.size(); ++i)
            EXPECT_TRUE(frames.out.compare(i * frameBytes, frameBytes, Scaled(played.frames.at(keep[i]), scale)) ==
                        0)
                << "frame of tick " << keep[i] + 1 << " differs";

        ProgramResult sound = RunProgram({"ffmpeg", "-v", "error", "-i", video, "-map", "0:a", "-f", "s16le", "-"});
        ASSERT_EQ(sound.status, 0) << sound.err;
        ASSERT_EQ(sound.out.size(), played.sound.size() * sizeof(int16_t));
        EXPECT_EQ(std::memcmp(sound.out.data(), played.sound.data(), sound.out.size()), 0) << "the sound differs";
        bool loud = false;
        for (int16_t s : played.sound) loud = loud || s != 0;
        EXPECT_TRUE(loud) << "the demo's sound is silent: it shows nothing";
    }
}

// Each shareable format at the default scale: the frames at 20 per second,
// as long as the replay, with sound (a GIF has none).
TEST(Render, EachFormatHasEveryTickAtTwentyFramesASecond) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg (with ffprobe) is not installed";
    const std::string demo = kGolden + kDemo + ".demo";
    const size_t ticks = Lines(ReadGzipText(kGolden + kDemo + ".trace.jsonl.gz")).size();
    struct Case {
        const char* name;
        const char* video;
        const char* audio;  // "" for none
    };
    for (const Case& c : {Case{"clip.mp4", "h264", "aac"}, Case{"clip.webm", "vp9", "opus"},
                          Case{"CLIP.GIF", "gif", ""}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("render-format");
        const std::string video = dir.File(c.name);
        ProgramResult r = RunPexa(RenderArgs(demo, video), "", {"TMPDIR=" + dir.Path()}, 120);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{c.name});
        auto probe = Probe(video);
        EXPECT_EQ(probe["video"]["codec_name"], c.video);
        EXPECT_EQ(probe["video"]["width"], "1280");
        EXPECT_EQ(probe["video"]["height"], "960");
        EXPECT_EQ(probe["video"]["r_frame_rate"], "20/1");
        EXPECT_EQ(probe["video"]["nb_read_frames"], std::to_string(ticks));
        EXPECT_EQ(probe.count("audio") ? probe["audio"]["codec_name"] : "", c.audio);
        // Lossy sound comes in packets of some milliseconds.
        EXPECT_NEAR(std::atof(probe["format"]["duration"].c_str()), Seconds(ticks), 0.025);
    }
}

// The real ffmpeg's path, for a script standing in for it.
std::string RealFfmpeg() {
    const char* path = std::getenv("PATH");
    return FindProgram("ffmpeg", path ? path : "");
}

// A render that fails says why, ends with 1 and leaves no file: none at the
// output's name (an older file there stays as it was) and nothing in the
// working folder.
TEST(Render, AFailedRenderEndsWithOneAndLeavesNoFile) {
    const std::string demo = kGolden + kDemo + ".demo";
    const std::string real = RealFfmpeg();
    struct Case {
        const char* what;
        std::string script;  // the ffmpeg on the PATH; empty: none there
        bool olderFile;      // a file at the output's name before
        const char* message;
        int status = 1;
    };
    const std::vector<Case> cases = {
        {"no ffmpeg", "", false, "--render needs ffmpeg, which is not installed"},
        {"ffmpeg failing at once", "exit 1", false, "ffmpeg ended before the last frame (exit status 1)"},
        {"ffmpeg killed while reading the frames", "head -c 3000000 >/dev/null; kill -9 $$", true,
         "ffmpeg ended before the last frame (killed by signal 9"},
        // Ctrl+C ends a run of the game with 0, but a render it cuts short
        // is a failure.
        {"the render interrupted", "head -c 5000000 >/dev/null; kill -INT $PPID; exec cat >/dev/null", true,
         "pexa: ended by signal 2"},
        {"ffmpeg encoding, then failing after writing part of the video",
         real.empty() ? "" : "case \"$*\" in *pipe:0*) exec " + ShellQuote(real) +
                                 " \"$@\";; esac\nfor last; do :; done\necho part >\"$last\"\nexit 3",
         true, "ffmpeg failed putting the picture and the sound together (exit status 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool none = std::string(c.what) == "no ffmpeg";
        if (c.script.empty() && !none) continue;  // no real ffmpeg to wrap
        ScratchDir dir("render-fail");
        fs::create_directories(dir.File("bin"));
        fs::create_directories(dir.File("tmp"));
        fs::create_directories(dir.File("out"));
        if (!none) {
            WriteText(dir.File("bin/ffmpeg"), "#!/bin/sh\n" + c.script + "\n");
            fs::permissions(dir.File("bin/ffmpeg"), fs::perms::owner_all);
        }
        const std::string output = dir.File("out/clip.mkv");
        if (c.olderFile) WriteText(output, "older");
        // The script's own tools stay on the PATH; ffmpeg is the script's.
        const std::string path = dir.File("bin") + (none ? "" : ":/usr/bin:/bin");
        ProgramResult r = RunPexa(RenderArgs(demo, output), "", {"PATH=" + path, "TMPDIR=" + dir.File("tmp")});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (!none) {
            EXPECT_NE(r.err.find("clip.mkv was not written"), std::string::npos) << r.err;
        }
        // A write into the pipe of an ffmpeg that is gone is a failed
        // write, not a signal that ends the run (141).
        if (std::string(c.what) != "the render interrupted") {
            EXPECT_EQ(r.err.find("ended by signal"), std::string::npos) << r.err;
        }
        EXPECT_EQ(FolderEntries(dir.File("out")), c.olderFile ? std::vector<std::string>{"clip.mkv"}
                                                               : std::vector<std::string>{});
        if (c.olderFile) {
            EXPECT_EQ(ReadText(output), "older");
        }
        EXPECT_EQ(FolderEntries(dir.File("tmp")), std::vector<std::string>{});
    }
}

// On a terminal a line on standard error shows how far the render is,
// rewritten in place, and at the end what was written.
TEST(Render, ShowsItsProgressOnATerminal) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg (with ffprobe) is not installed";
    if (!HaveTool("script")) GTEST_SKIP() << "script (util-linux) is not installed";
    ScratchDir dir("render-tty");
    const size_t ticks = Lines(ReadGzipText(kGolden + kDemo + ".trace.jsonl.gz")).size();
    std::string command = ShellQuote(PEXA_EXECUTABLE);
    for (const std::string& a : RenderArgs(kGolden + kDemo + ".demo", dir.File("clip.mkv")))
        command += " " + ShellQuote(a);
    command += " --scale 1";
    // Standard output and error on a terminal, through script's own output.
    ProgramResult r = RunProgram({"script", "-qec", command, "/dev/null"}, "", {"TMPDIR=" + dir.Path()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string n = std::to_string(ticks);
    EXPECT_NE(r.out.find("\rpexa: rendering clip.mkv: 1 of " + n + " ticks (1%)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\rpexa: rendering clip.mkv: " + n + " of " + n + " ticks (100%)"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\rpexa: rendered clip.mkv: " + n + " ticks (2.60 s)"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.File("clip.mkv")));
}

// A replay with a bad line is refused as --demo refuses it (2), and the
// output is never written: a render is of the whole replay or nothing.
TEST(Render, AReplayWithABadLineIsNotRendered) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg (with ffprobe) is not installed";
    ScratchDir dir("render-bad");
    std::vector<std::string> lines = Lines(ReadText(kGolden + kDemo + ".demo"));
    lines.insert(lines.begin() + 20, "not a tick");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    WriteText(dir.File("bad.demo"), text);
    fs::create_directories(dir.File("tmp"));
    ProgramResult r = RunPexa(RenderArgs(dir.File("bad.demo"), dir.File("clip.mp4")), "",
                              {"TMPDIR=" + dir.File("tmp")});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("clip.mp4 was not written"), std::string::npos) << r.err;
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"bad.demo", "tmp"}));
    EXPECT_EQ(FolderEntries(dir.File("tmp")), std::vector<std::string>{});
}

// The video is an output like the trace: never one of the files the run
// reads, followed through links.
TEST(Render, TheVideoMustNotBeAFileTheRunReads) {
    ScratchDir dir("render-shared");
    const std::string demo = dir.File("copy.demo");
    WriteText(demo, ReadText(kGolden + kDemo + ".demo"));
    fs::create_symlink(demo, dir.File("link.mkv"));
    ProgramResult r = RunPexa(RenderArgs(demo, dir.File("link.mkv")));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--output and --demo name the same file"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(demo), ReadText(kGolden + kDemo + ".demo"));
}

TEST(Render, ProgramsAreFoundOnTheSearchPathAsExecvpFindsThem) {
    ScratchDir dir("render-path");
    fs::create_directories(dir.File("a"));
    fs::create_directories(dir.File("b"));
    fs::create_directories(dir.File("b/tool.d"));
    WriteText(dir.File("a/tool"), "not executable");
    WriteText(dir.File("b/tool"), "#!/bin/sh\n");
    fs::permissions(dir.File("b/tool"), fs::perms::owner_all);
    // A folder of that name and a file that cannot be run are passed over.
    fs::create_directories(dir.File("a/other"));
    EXPECT_EQ(FindProgram("tool", dir.File("a") + ":" + dir.File("b")), dir.File("b/tool"));
    EXPECT_EQ(FindProgram("other", dir.File("a") + ":" + dir.File("b")), "");
    EXPECT_EQ(FindProgram("tool", dir.File("a")), "");
    EXPECT_EQ(FindProgram("tool", ""), "");  // the working folder: none there
    EXPECT_EQ(FindProgram(dir.File("b/tool"), ""), dir.File("b/tool"));
}

}  // namespace
