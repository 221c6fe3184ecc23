// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program as users start it: exit statuses, messages, the data folder,
// the document argument, and whole runs of the application on the headless
// backend.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "input/CKeyboard.h"
#include "support/BmpBuilder.h"
#include "timer/CMMTimer.h"
#include "pexa.h"
#include "support/AppRunFixture.h"
#include "support/HeadlessFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

// stat follows links, so a link to a regular file counts as one. A missing name, a folder or any
// failure of stat gives false.
bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A data folder: a copy of the generated one, to break as a test likes.
std::unique_ptr<ScratchDir> CopyOfData(const std::string& tag) {
    // The caller owns the folder through the pointer, so a test can spoil its own copy while the
    // generated data stays whole for the others.
    auto dir = std::make_unique<ScratchDir>(tag);
    // The listing does not go into subfolders, and names starting with a dot are left out. The
    // copies keep their file names, because the program looks its pictures up by name.
    for (const auto& entry : fs::directory_iterator(PEXA_TEST_DATA_DIR))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            fs::copy_file(entry.path(), fs::path(dir->Path()) / entry.path().filename());
    return dir;
}

TEST(Program, HelpAndVersionExitWithZero) {
    ProgramResult help = RunPexa({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 tries only the start of the text, so 0 means "begins with" and npos
    // means it does not. The same idiom is used throughout these tests.
    EXPECT_EQ(help.out.rfind("Usage: pexa [OPTION]... [FILE]\n", 0), 0u) << help.out;
    for (const char* option : {"--windowed", "--fullscreen", "--data DIR", "--headless", "--demo FILE",
                               "--record FILE", "--trace FILE", "--frames N", "--nosound", "--timedemo",
                               "--about", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_NE(help.out.find("man 6 pexa"), std::string::npos) << help.out;
    // GNU's form: the version's line, the copyright, the licence; -V and an
    // abbreviation say the same.
    ProgramResult version = RunPexa({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(std::string("pexa ") + PEXA_VERSION + "\nCopyright (C) 2026 the pexa developers\n"
                                "License GPLv3+: GNU GPL version 3 or later",
                                0),
              0u)
        << version.out;
    // The short form and the abbreviation must give the full text of --version, byte for byte, not
    // just the same first line.
    for (const char* same : {"-V", "--vers"}) {
        ProgramResult r = RunPexa({same});
        EXPECT_EQ(r.status, 0) << same;
        EXPECT_EQ(r.out, version.out) << same;
    }
    ProgramResult h = RunPexa({"-h"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help.out);
}

TEST(Program, BadCommandLinesExitWithTwo) {
    // Each entry is a whole command line. "--re" begins --record, which takes a FILE, and none
    // follows it. "--headless" alone is refused too, while the headless runs that succeed below
    // add --frames, --demo or --about.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "abc"},
        {"--bogus"},
        {"--re"},
        {"-x"},
        {"--headless"},
        {"--data", "/nonexistent/pexa-data"},
        {"--headless", "--demo", "/nonexistent/x.demo"},
        {"--headless", "--frames", "1", "--trace", "/nonexistent/dir/t.jsonl"},
    };
    for (const auto& args : cases) {
        // Some cases have a single word, so args[1] is read only when it exists.
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        ProgramResult r = RunPexa(args);
        EXPECT_EQ(r.status, 2);
        // A refusal speaks on standard error alone, under the program's name. Standard output
        // stays empty, so a script reading it gets nothing it could take for a result.
        EXPECT_EQ(r.err.rfind("pexa: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    ScratchDir dir("program-baddemo");
    {
        std::ofstream(dir.File("bad.demo")) << "pexa-demo 1\nseed 1\n0 0 9\n";
    }
    ProgramResult r = RunPexa({"--headless", "--demo", dir.File("bad.demo")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad.demo: line 3: bad BUTTONS"), std::string::npos) << r.err;
}

TEST(Program, AboutShowsTheAboutBoxWithTheVersionAndExits) {
    ProgramResult version = RunPexa({"--version"});
    ASSERT_EQ(version.status, 0);
    // These checks stop the test when they fail, because the lines after them lean on them: a
    // matching prefix means the text is not empty, so back() may be called, and a final newline
    // means the find below succeeds.
    ASSERT_EQ(version.out.rfind("pexa ", 0), 0u) << version.out;
    ASSERT_EQ(version.out.back(), '\n') << version.out;
    // "pexa " takes 5 characters, so the number runs from 5 up to the first newline. With "pexa
    // 1.2\n" the newline is at 8, and substr(5, 3) gives "1.2".
    const std::string number = version.out.substr(5, version.out.find('\n') - 5);
    ProgramResult r = RunPexa({"--headless", "--about"});
    EXPECT_EQ(r.status, 0);
    // On the headless backend the box's title and text come out on standard error, which lets the
    // test read them. The number must be the one --version printed.
    EXPECT_NE(r.err.find("pexa 정보: pexa 버전 " + number + "\n"), std::string::npos) << r.err;
}

TEST(Program, AMissingPictureEndsWithABoxNamingTheFileAndStatusOne) {
    auto data = CopyOfData("program-missing");
    fs::remove(data->File("item.bmp"));
    ProgramResult r = RunPexa({"--headless", "--frames", "10", "--data", data->Path()}, "", {}, 30);
    // A run that hangs is told apart from one that ends with the wrong status.
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("item.bmp: No such file or directory"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot find the picture item.bmp in " + data->Path()), std::string::npos) << r.err;
}

// A damaged picture: the loader's and the view's boxes as they always were,
// then one line naming the file and the reason, and the game does not start.
TEST(Program, ADamagedPictureIsNamedWithItsReasonAndEndsWithStatusOne) {
    // Looked up once. Without the tool only the cases marked needsConvert are passed over, and the
    // others still run.
    const bool convert = HaveTool("convert");
    struct Case {
        const char* what;
        // Replaces the picture at the path with a damaged one, and returns false when that could
        // not be done.
        std::function<bool(const std::string& path)> make;
        std::string reason;
        bool needsConvert;
    };
    // Turns fixed bytes into a maker. The inner lambda holds its own copy of the vector, since it
    // is called long after this one has returned.
    auto bytes = [](std::vector<uint8_t> b) {
        return [b](const std::string& path) {
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
            return true;
        };
    };
    // Makes the picture with ImageMagick from the intact enemy.bmp. The BMP3: prefix fixes the
    // format, as the ending .new says nothing about it. The result goes to a second name and is
    // moved over the picture only if the conversion succeeded.
    auto im = [](const std::string& options) {
        return [options](const std::string& path) {
            return RunQuiet("convert " + ShellQuote(std::string(PEXA_TEST_DATA_DIR) + "/enemy.bmp") + " " + options +
                            " BMP3:" + ShellQuote(path + ".new")) &&
                   RunQuiet("mv " + ShellQuote(path + ".new") + " " + ShellQuote(path));
        };
    };
    // The width of 5000 is past the limit of 4096, and the height is kept at 2 so that the width
    // alone is at fault.
    BmpBuilder wide;
    wide.width = 5000;
    wide.height = 2;
    // A well-formed picture to start from. A BMP's pixel rows come last, so leaving off its final
    // 3 bytes damages the rows and not the headers.
    const std::vector<uint8_t> good = BmpBuilder().Bytes();
    const std::vector<Case> cases = {
        {"not a BMP", bytes({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '!', '!'}),
         "it does not start with \"BM\"", false},
        {"rows cut", bytes(Truncated(good, good.size() - 3)), "the file ends before the last of its pixel rows", false},
        {"wider than 4096", bytes(wide.Bytes()), "larger than a picture may be", false},
        {"24-bit by ImageMagick", im("-type TrueColor"), "a 24-bit picture; only 8-bit (256-colour) pictures", true},
        {"RLE8 by ImageMagick", im("-type Palette -compress RLE"), "compressed (RLE8)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsConvert && !convert) continue;
        // A new copy for each case, so that one case's damage cannot be what the next one reports.
        auto data = CopyOfData("program-damaged");
        ASSERT_TRUE(c.make(data->File("enemy.bmp")));
        ProgramResult r = RunPexa({"--headless", "--frames", "5", "--data", data->Path()}, "", {}, 30);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1) << r.err;
        // The box's message and the line with the full path and the reason must both be there;
        // either alone would pass for only half of the behaviour.
        EXPECT_NE(r.err.find("pexa: Failed Create CDD\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("pexa: picture " + data->File("enemy.bmp") + ": " + c.reason), std::string::npos)
            << r.err;
    }
}

// A picture that is not there at all: the line says where it was looked for
// and how to name another folder.
TEST(Program, AMissingPictureNamesTheFoldersSearched) {
    auto data = CopyOfData("program-missing-where");
    fs::remove(data->File("life.bmp"));
    // With --data no search takes place, so the message names that one folder and says where it
    // came from.
    ProgramResult given = RunPexa({"--headless", "--frames", "3", "--data", data->Path()}, "", {}, 30);
    EXPECT_EQ(given.status, 1);
    EXPECT_NE(given.err.find("pexa: cannot find the picture life.bmp in " + data->Path() +
                             " (the folder given by --data)"),
              std::string::npos)
        << given.err;

    // Found by the default search (the working directory holds back.bmp).
    ProgramResult found = RunPexa({"--headless", "--frames", "3"}, data->Path(), {}, 30);
    EXPECT_EQ(found.status, 1);
    // The working directory is searched first, so its path is expected twice: as the folder that
    // was chosen and at the head of the list of those searched.
    EXPECT_NE(found.err.find("pexa: cannot find the picture life.bmp in " + data->Path() +
                             " (the first folder holding back.bmp of those searched: " + data->Path() + ", "),
              std::string::npos)
        << found.err;
    EXPECT_NE(found.err.find("name another with --data DIR"), std::string::npos) << found.err;

    // No folder holds the data: a copy of the program far from any.
    if (IsFile(std::string(PEXA_INSTALL_DATADIR) + "/back.bmp")) GTEST_SKIP() << "pexa is installed";
    // The skip above leaves only this last part undone, as the checks before it have already run.
    // It is needed because an installed back.bmp would let the search succeed.
    ScratchDir far("program-far");
    fs::create_directories(far.File("bin"));
    fs::create_directories(far.File("work"));
    fs::copy_file(PEXA_EXECUTABLE, far.File("bin/pexa"));
    // Adds the owner's right to run the copy and leaves its other permissions as they are.
    fs::permissions(far.File("bin/pexa"), fs::perms::owner_exec, fs::perm_options::add);
    ProgramResult none = RunProgram({far.File("bin/pexa"), "--headless", "--frames", "3"}, far.File("work"), {}, 30);
    EXPECT_EQ(none.status, 1);
    // The folders are listed in the order of the search: the working directory, two places
    // relative to the program's own folder, then the installed folder. PEXA_DATADIR_FROM_BINDIR is
    // joined to the text beside it by the compiler, so it must stay a string literal.
    EXPECT_NE(none.err.find("pexa: cannot find the picture back.bmp: no data folder found (searched: " +
                            far.File("work") + ", " + far.File("bin") + "/" PEXA_DATADIR_FROM_BINDIR ", " + far.File("bin") +
                            "/data, " + PEXA_INSTALL_DATADIR + "); name it with --data DIR"),
              std::string::npos)
        << none.err;
}

// The data next to the program in the build tree is found from anywhere.
TEST(Program, FindsTheBuildTreesDataNextToTheProgram) {
    ScratchDir elsewhere("program-elsewhere");
    // The run starts in a folder without pictures, so the data can only come from the other places
    // searched. The relative trace name still lands in the folder the run was started from.
    ProgramResult r = RunPexa({"--headless", "--frames", "2", "--trace", "t.jsonl"}, elsewhere.Path(), {}, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(ReadText(elsewhere.File("t.jsonl"))).size(), 2u);
}

// Files that are not regular files would block the start (a named pipe with
// no writer) or never end (a device): they are refused at once by name.
TEST(Program, InputsThatAreNotRegularFilesAreRefusedWithoutWaiting) {
    ScratchDir dir("program-pipes");
    const std::string pipe = dir.File("pipe");
    // Nobody opens the other end of this pipe. A plain open for reading would wait for a writer,
    // and one for writing would wait for a reader.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto data = CopyOfData("program-pipe-data");
    // The copied picture has to go first, because mkfifo fails on a name that exists.
    fs::remove(data->File("back.bmp"));
    ASSERT_EQ(mkfifo(data->File("back.bmp").c_str(), 0600), 0);
    const std::string kData = PEXA_TEST_DATA_DIR;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // The status follows the kind of input: a demo or a trace that cannot be used counts as a bad
    // command line (2), a document or a picture as a failed start (1).
    const std::vector<Case> cases = {
        {"demo: a named pipe", {"--headless", "--demo", pipe}, 2, pipe + ": not a regular file (a named pipe)"},
        {"demo: a device", {"--headless", "--demo", "/dev/zero"}, 2,
         "/dev/zero: not a regular file (a character device)"},
        {"demo: a directory", {"--headless", "--demo", dir.Path()}, 2, dir.Path() + ": Is a directory"},
        {"document: a named pipe", {"--headless", "--frames", "1", "--data", kData, pipe}, 1,
         pipe + ": not a regular file (a named pipe)"},
        {"document: a directory", {"--headless", "--frames", "1", "--data", kData, dir.Path()}, 1,
         dir.Path() + ": Is a directory"},
        {"back.bmp: a named pipe", {"--headless", "--frames", "1", "--data", data->Path()}, 1,
         "back.bmp: not a regular file (a named pipe)"},
        {"trace: a named pipe no program reads", {"--headless", "--frames", "1", "--data", kData, "--trace", pipe}, 2,
         pipe + ": a named pipe that no program reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramResult r = RunPexa(c.args, "", {}, 20);
        // This is the check for "without waiting": a program blocked on the pipe would be stopped
        // from outside and not end by itself.
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("pexa: " + c.message + "\n"), std::string::npos) << r.err;
    }
}

// An output naming the same file as another output or as a file the run
// reads (the demo, the document, the settings file, the data folder's files),
// by any path or link to it, a dangling one included, is refused before
// anything is created or emptied.
TEST(Program, OutputsNamingOneFileAreRefusedBeforeAnythingIsWritten) {
    ScratchDir dir("program-same");
    // A demo of a single tick. The last runs below replay it and expect a recording with these
    // same bytes and a trace of one line.
    const std::string demo = "pexa-demo 1\nseed 3\n0 0 0\n";
    {
        std::ofstream(dir.File("d.demo")) << demo;
        std::ofstream(dir.File("doc.pexa")) << "keep";
        std::ofstream(dir.File("old.jsonl")) << "old";
        std::ofstream(dir.File("my.ini")) << "# mine\n";
    }
    // The folder must exist for "sub/../new.jsonl" to lead anywhere, as the system looks up "sub"
    // before it goes back up.
    fs::create_directories(dir.File("sub"));
    fs::create_directories(dir.File("conf/pexa"));
    std::ofstream(dir.File("conf/pexa/pexa.ini")) << "# mine\n";
    fs::create_symlink(dir.File("old.jsonl"), dir.File("link.jsonl"));
    // A hard link is the same file under a name that shows no connection, so comparing resolved
    // paths would not reveal it.
    fs::create_hard_link(dir.File("d.demo"), dir.File("hard.demo"));
    // The three links end at new.jsonl, which does not exist: directly, through another link, and
    // by way of "sub/..". There is no file to compare yet, so the names themselves must be
    // followed to the end. A relative target is taken from the link's own folder.
    fs::create_symlink("new.jsonl", dir.File("dangling.jsonl"));
    fs::create_symlink("dangling.jsonl", dir.File("dangling2.jsonl"));
    fs::create_symlink("sub/../new.jsonl", dir.File("dangling3.jsonl"));
    // The data folder in use: a copy with its MANIFEST, and one without (as
    // installed), whose pictures and sounds are kept all the same.
    std::unique_ptr<ScratchDir> data = CopyOfData("program-same-data");
    std::unique_ptr<ScratchDir> installed = CopyOfData("program-same-installed");
    // Without the list, back.bmp must still be known as a file the run reads.
    fs::remove(installed->File("MANIFEST"));
    fs::create_symlink(data->Path(), dir.File("data"));
    fs::create_symlink(data->File("back.bmp"), dir.File("to-back.bmp"));
    // One picture, one sound and the list itself stand for the data folder's files; their contents
    // are kept to compare after each case.
    const std::vector<std::string> kept{"back.bmp", "BGM.wav", "MANIFEST"};
    std::map<std::string, std::string> before;
    for (const std::string& name : kept) before[name] = ReadText(data->File(name));
    const std::string installedBack = ReadText(installed->File("back.bmp"));

    // Places the settings file at conf/pexa/pexa.ini inside the scratch folder, where a case below
    // can aim an output at it, and keeps the user's own settings out of the run.
    const std::string env = "XDG_CONFIG_HOME=" + dir.File("conf");
    const struct {
        std::vector<std::string> extra;
        std::string message;
        // Null means the common copy of the data. Only the last case names a folder of its own,
        // the one without a MANIFEST.
        const ScratchDir* data = nullptr;
    } cases[] = {
        {{"--trace", "new.jsonl", "--record", "new.jsonl"}, "--trace and --record"},
        {{"--trace", "new.jsonl", "--record", "sub/../new.jsonl"}, "--trace and --record"},
        {{"--trace", "link.jsonl", "--record", "old.jsonl"}, "--trace and --record"},
        {{"--trace", "dangling.jsonl", "--record", "new.jsonl"}, "--trace and --record"},
        {{"--trace", "dangling2.jsonl", "--record", "dangling3.jsonl"}, "--trace and --record"},
        {{"--trace", "d.demo", "--demo", "d.demo"}, "--trace and --demo"},
        {{"--record", dir.File("d.demo"), "--demo", "d.demo"}, "--record and --demo"},
        {{"--record", "hard.demo", "--demo", "d.demo"}, "--record and --demo"},
        {{"--trace", "doc.pexa", "doc.pexa"}, "--trace and the document"},
        {{"--record", "/dev/stdout", "--trace", "/dev/stdout"}, "--trace and --record"},
        {{"--trace", "conf/pexa/pexa.ini"}, "--trace and the settings file"},
        {{"--record", "my.ini", "--config", "my.ini"}, "--record and the settings file"},
        {{"--trace", "data/back.bmp"}, "--trace and the data file back.bmp"},
        {{"--record", "to-back.bmp"}, "--record and the data file back.bmp"},
        {{"--trace", "data/BGM.wav"}, "--trace and the data file BGM.wav"},
        {{"--trace", "new.jsonl", "--record", "data/MANIFEST"}, "--record and the data file MANIFEST"},
        {{"--trace", installed->File("back.bmp")}, "--trace and the data file back.bmp", installed.get()},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--headless", "--frames", "2", "--data", (c.data ? c.data : data.get())->Path()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string named;
        for (const std::string& a : c.extra) named += " " + a;
        SCOPED_TRACE(named);
        // The run starts in the scratch folder, so relative names such as "d.demo" and absolute
        // ones from dir.File can mean the same file.
        ProgramResult r = RunPexa(args, dir.Path(), {env}, 20);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("pexa: " + c.message + " name the same file, "), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        // Checked after each case, because an output created first and refused afterwards would
        // leave this file behind even though the status and the message were right.
        EXPECT_FALSE(fs::exists(dir.File("new.jsonl")));
        EXPECT_EQ(ReadText(dir.File("d.demo")), demo);
        EXPECT_EQ(ReadText(dir.File("doc.pexa")), "keep");
        EXPECT_EQ(ReadText(dir.File("old.jsonl")), "old");
        EXPECT_EQ(ReadText(dir.File("my.ini")), "# mine\n");
        EXPECT_EQ(ReadText(dir.File("conf/pexa/pexa.ini")), "# mine\n");
        // The comparison is made inside EXPECT_TRUE, so a mismatch prints the file's name and not
        // the bytes of two pictures or sounds.
        for (const std::string& name : kept) EXPECT_TRUE(ReadText(data->File(name)) == before[name]) << name;
        EXPECT_TRUE(ReadText(installed->File("back.bmp")) == installedBack);
    }
    // Different files still go together, new ones beside the settings and
    // the data among them.
    ProgramResult ok = RunPexa({"--headless", "--data", data->Path(), "--demo", "d.demo", "--trace", "t.jsonl",
                                "--record", "r.demo", "doc.pexa"},
                               dir.Path(), {env}, 20);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ReadText(dir.File("r.demo")), demo);
    // Only the files that are read are protected, not their folders: new names beside the settings
    // and the data are accepted.
    ok = RunPexa({"--headless", "--data", data->Path(), "--demo", "d.demo", "--trace", "data/t.jsonl", "--record",
                  "conf/pexa/r.demo"},
                 dir.Path(), {env}, 20);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ReadText(dir.File("conf/pexa/r.demo")), demo);
    // "data" is a link to the copied folder, so the trace written as data/t.jsonl is found there.
    // One tick gives one line.
    EXPECT_EQ(Lines(ReadText(data->File("t.jsonl"))).size(), 1u);
}

// A start that fails (a data folder without its pictures, no display) leaves
// the outputs as they were: an existing recording and trace keep every byte,
// and no new file is left behind.
TEST(Program, AFailedStartLeavesTheOutputsAsTheyWere) {
    ScratchDir dir("program-failed-start");
    std::unique_ptr<ScratchDir> data = CopyOfData("program-failed-start-data");
    // Only the pictures are removed. The folder itself stays valid, so --data is accepted and the
    // start fails later, with status 1 and not 2.
    for (const auto& entry : fs::directory_iterator(data->Path()))
        if (entry.path().extension() == ".bmp") fs::remove(entry.path());
    // The two header lines take 19 bytes and each tick 10, so the loop stops after 101 ticks at
    // 1029 bytes. That is far longer than what a few frames would record, so an emptied or partly
    // overwritten file shows up.
    std::string game = "pexa-demo 1\nseed 7\n";
    while (game.size() < 1024) game += "3 -2 1 c8\n";
    std::ofstream(dir.File("mygame.demo")) << game;
    std::ofstream(dir.File("old.jsonl")) << "{\"tick\":1}\n";
    // The second case needs a real window, so it runs without --headless. Its environment asks for
    // X11 and blanks both display names, which makes it fail on a machine with a desktop too.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
    } cases[] = {
        {"no pictures", {"--headless", "--frames", "5", "--data", data->Path()}, {}},
        {"no display",
         {"--windowed", "--frames", "5", "--data", PEXA_TEST_DATA_DIR},
         {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two promises are tried: a trace that exists keeps its text, and one that does not is not
        // created.
        for (const char* trace : {"old.jsonl", "new.jsonl"}) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--record", "mygame.demo", "--trace", trace});
            ProgramResult r = RunPexa(args, dir.Path(), c.env, 30);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(ReadText(dir.File("mygame.demo")), game);
            EXPECT_EQ(ReadText(dir.File("old.jsonl")), "{\"tick\":1}\n");
            EXPECT_FALSE(fs::exists(dir.File("new.jsonl")));
        }
    }
    // A start that succeeds replaces them.
    ProgramResult r = RunPexa({"--headless", "--frames", "3", "--data", PEXA_TEST_DATA_DIR, "--record",
                               "mygame.demo", "--trace", "old.jsonl"},
                              dir.Path(), {}, 30);
    ASSERT_EQ(r.status, 0) << r.err;
    // The version line and the seed line, then one line for each of the 3 frames: nothing of the
    // 101 old ticks is left.
    EXPECT_EQ(Lines(ReadText(dir.File("mygame.demo"))).size(), 2u + 3u);
    EXPECT_EQ(Lines(ReadText(dir.File("old.jsonl"))).size(), 3u);
}

// What the program prints must arrive: a full standard output is a failure.
TEST(Program, AFailedWriteOfStandardOutputEndsWithStatusOne) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string golden = std::string(PEXA_SOURCE_DIR) + "/tests/replay/golden/enter_escape.demo";
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--version"},
        {"--timedemo", "--demo", golden, "--data", PEXA_TEST_DATA_DIR},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        // /dev/full accepts an open and fails each write with ENOSPC. The word after the script
        // becomes $0 and the rest "$@", so the quotes pass the arguments on unchanged. exec puts
        // the program in the shell's place, and the status seen is its own.
        std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" >/dev/full", PEXA_EXECUTABLE};
        argv.insert(argv.end(), args.begin(), args.end());
        ProgramResult r = RunProgram(argv, "", {}, 30);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("pexa: standard output: " + std::string(std::strerror(ENOSPC))), std::string::npos)
            << r.err;
    }
}

// The demo is read as the run needs it: a line that is not a tick ends the
// run there (status 2, the trace whole up to it); lines past a --frames
// limit are never read; a line too long is refused by its number.
TEST(Program, ADemoIsReadLineByLineAsTheRunNeedsIt) {
    ScratchDir dir("program-demo-lines");
    {
        std::ofstream(dir.File("bad5.demo")) << "pexa-demo 1\nseed 1\n0 0 0\n1 1 0\n0 0 7\n0 0 0\n";
        // 10 << 20 is 10485760 spaces on one line, far past the limit of 4096 bytes.
        std::ofstream(dir.File("spaces.demo")) << "pexa-demo 1\nseed 1\n" << std::string(10 << 20, ' ') << "\n";
        // This line has 6 + 4000 = 4006 bytes, just within the limit, so it is refused for its KEY
        // and not for its length.
        std::ofstream(dir.File("token.demo")) << "pexa-demo 1\nseed 1\n0 0 0 " << std::string(4000, 'q') << "\n";
    }
    const std::vector<std::string> base{"--headless", "--data", PEXA_TEST_DATA_DIR, "--trace", dir.File("t.jsonl")};
    // Each run writes the same t.jsonl, so a trace must be read before the next call replaces it.
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return RunPexa(args, dir.Path(), {}, 30);
    };

    ProgramResult bad = run({"--demo", "bad5.demo"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("pexa: " + dir.File("bad5.demo") + ": line 5: bad BUTTONS '7' (0 to 3)\n"),
              std::string::npos)
        << bad.err;
    std::vector<std::string> lines = Lines(ReadText(dir.File("t.jsonl")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("{\"tick\":2,", 0), 0u);

    ProgramResult shorter = run({"--demo", "bad5.demo", "--frames", "2"});
    EXPECT_EQ(shorter.status, 0) << shorter.err;
    EXPECT_EQ(Lines(ReadText(dir.File("t.jsonl"))).size(), 2u);

    ProgramResult spaces = run({"--demo", "spaces.demo"});
    EXPECT_EQ(spaces.status, 2);
    EXPECT_NE(spaces.err.find("spaces.demo: line 3: longer than 4096 bytes"), std::string::npos) << spaces.err;
    // The message must stay short: neither the spaces here nor the 4000 letters below may be
    // repeated in full.
    EXPECT_LT(spaces.err.size(), 300u);

    ProgramResult token = run({"--demo", "token.demo"});
    EXPECT_EQ(token.status, 2);
    EXPECT_NE(token.err.find("token.demo: line 3: bad KEY 'qqqq"), std::string::npos) << token.err;
    EXPECT_LT(token.err.size(), 300u);
}

TEST(Program, ReadsTheDataFromTheWorkingDirectoryByDefault) {
    ScratchDir out("program-default");
    // The working directory is the generated data folder, so the trace gets an absolute path
    // elsewhere and nothing is written among the data.
    ProgramResult r = RunPexa({"--headless", "--frames", "3", "--trace", out.File("t.jsonl")}, PEXA_TEST_DATA_DIR);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(ReadText(out.File("t.jsonl")));
    ASSERT_EQ(lines.size(), 3u);
    // Ticks are counted from 1, so the third line is tick 3, and with no input the game is still
    // on its title.
    EXPECT_EQ(lines[2].rfind("{\"tick\":3,\"title\":1,", 0), 0u) << lines[2];
}

TEST(Program, RelativePathsAreTakenFromTheStartFolder) {
    ScratchDir out("program-relative");
    ProgramResult r = RunPexa({"--headless", "--frames", "2", "--trace", "t.jsonl", "--record", "r.demo",
                               "--data", PEXA_TEST_DATA_DIR},
                              out.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(ReadText(out.File("t.jsonl"))).size(), 2u);
    std::vector<std::string> rec = Lines(ReadText(out.File("r.demo")));
    // The version, the seed and two ticks. No seed was given to this run, so only the word before
    // its value is checked.
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[0], "pexa-demo 1");
    EXPECT_EQ(rec[1].rfind("seed ", 0), 0u);
    EXPECT_EQ(rec[2], "0 0 0");
}

TEST(Program, TheDocumentArgumentMustBeAFileThatOpens) {
    ScratchDir dir("program-doc");
    {
        // The contents are arbitrary: the file only has to open, and the run must leave it as it
        // was.
        std::ofstream(dir.File("saved.pexa")) << "anything";
    }
    ProgramResult missing = RunPexa({"--headless", "--frames", "1", "--data", PEXA_TEST_DATA_DIR, "nothere.pexa"},
                                    dir.Path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nothere.pexa: No such file or directory"), std::string::npos) << missing.err;
    ProgramResult present = RunPexa({"--headless", "--frames", "1", "--data", PEXA_TEST_DATA_DIR, "saved.pexa"},
                                    dir.Path());
    EXPECT_EQ(present.status, 0) << present.err;
    EXPECT_EQ(ReadText(dir.File("saved.pexa")), "anything");
}

// The application's whole run, in this process, on the headless backend.
class ApplicationRun : public AppRunFixture {};

TEST_F(ApplicationRun, EscapeEndsTheLoopWithStatusZero) {
    uint8_t keys[256] = {};
    // The high bit marks a key as held down. It is set before the run starts, so the loop meets
    // Escape by itself and needs no limit on its frames.
    keys[DIK_ESCAPE] = 0x80;
    headless->SetKeys(keys);
    EXPECT_EQ(AfxWinMain(&theApp, {}), 0);
    EXPECT_TRUE(theApp.m_bQuitReceived);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(ApplicationRun, WithoutADisplayTheProgramEndsWithStatusOne) {
    // The fault must be set before AfxWinMain, as the primary surface is made during the start.
    faults->primarySurface = true;
    EXPECT_EQ(AfxWinMain(&theApp, {}), 1);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // back() on an empty list is undefined, so the test stops here if no box was shown.
    ASSERT_FALSE(headless->MessageBoxes().empty());
    EXPECT_EQ(headless->MessageBoxes().back(), "Failed Create CDD");
}

TEST_F(ApplicationRun, WithoutInputDevicesTheGameStillRunsAndClosesCleanly) {
    faults->inputCreate = true;
    // Nothing can be pressed: the window manager closes the window instead.
    ASSERT_EQ(headless->PendingMessages(), 0u);
    int ticks = 0;
    plat::Headless* h = headless;
    // A class inside a function cannot use the function's local variables, so the counter is
    // reached through a pointer. It has no value until it is set below, which must happen before
    // the run.
    class CountingApp : public CPexaApp {
    public:
        int* pTicks;
        plat::Headless* pHeadless;
        void OnAfterDispatch(const plat::Message& msg) override {
            // The counter goes up only for tick messages, because && stops at the first false
            // part. Testing for exactly 5 posts the close once. It is posted to the queue, so the
            // loop picks it up like a close from outside.
            if (msg.message == WM_GAME_TICK && ++*pTicks == 5)
                plat::Window().PostMessage(AfxGetMainWnd()->GetSafeHwnd(), WM_CLOSE, 0, 0);
        }
    };
    CountingApp app;
    app.pTicks = &ticks;
    app.pHeadless = h;
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    // Exactly 5 shows that the close was handled before another tick went out.
    EXPECT_EQ(ticks, 5);
}

}  // namespace
