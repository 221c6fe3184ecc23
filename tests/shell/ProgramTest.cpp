// The program as users start it: exit statuses, messages, the data folder,
// the document argument, and whole runs of the application on the headless
// backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "input/CKeyboard.h"
#include "timer/CMMTimer.h"
#include "pexa.h"
#include "support/HeadlessFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

// A data folder: a copy of the generated one, to break as a test likes.
std::unique_ptr<ScratchDir> CopyOfData(const std::string& tag) {
    auto dir = std::make_unique<ScratchDir>(tag);
    // Only regular files whose names don't start with a dot are copied; subfolders are left out.
    // The copy lets a test remove a file without spoiling the generated folder for the other
    // tests.
    for (const auto& entry : fs::directory_iterator(PEXA_TEST_DATA_DIR))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            fs::copy_file(entry.path(), fs::path(dir->Path()) / entry.path().filename());
    return dir;
}

TEST(Program, HelpAndVersionExitWithZero) {
    ProgramResult help = RunPexa({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The same form is used throughout these tests.
    EXPECT_EQ(help.out.rfind("Usage: pexa [OPTION]... [FILE]\n", 0), 0u) << help.out;
    for (const char* option : {"--windowed", "--fullscreen", "--data DIR", "--headless", "--demo FILE",
                               "--record FILE", "--trace FILE", "--frames N", "--timedemo", "--about",
                               "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    ProgramResult version = RunPexa({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("pexa ") + PEXA_VERSION + "\n");
}

TEST(Program, BadCommandLinesExitWithTwo) {
    // Every case must give status 2, a message that starts with "pexa: " and nothing on standard
    // output. --headless alone is among them; the headless runs that succeed here add --frames or
    // --about. The last case is a valid run but for its trace file, whose folder doesn't exist.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "abc"},
        {"--bogus"},
        {"--headless"},
        {"--data", "/nonexistent/pexa-data"},
        {"--headless", "--demo", "/nonexistent/x.demo"},
        {"--headless", "--frames", "1", "--trace", "/nonexistent/dir/t.jsonl"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        ProgramResult r = RunPexa(args);
        EXPECT_EQ(r.status, 2);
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
    // These checks come before the cutting below: back() needs a text that isn't empty, and the
    // length minus 6 would wrap around on a shorter one.
    ASSERT_EQ(version.out.rfind("pexa ", 0), 0u) << version.out;
    ASSERT_EQ(version.out.back(), '\n') << version.out;
    // Cuts off the five characters of "pexa " and the final newline: "pexa X.Y\n" has 9
    // characters, so 3 are taken from position 5, "X.Y".
    const std::string number = version.out.substr(5, version.out.size() - 6);
    ProgramResult r = RunPexa({"--headless", "--about"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("pexa 정보: pexa 버전 " + number + "\n"), std::string::npos) << r.err;
}

TEST(Program, AMissingPictureEndsWithABoxNamingTheFileAndStatusOne) {
    auto data = CopyOfData("program-missing");
    fs::remove(data->File("item.bmp"));
    // The box must not hold up a headless run, so the program has to end by itself before the time
    // limit. The status is 1, as the command line itself is good; 2 is for bad ones.
    ProgramResult r = RunPexa({"--headless", "--frames", "10", "--data", data->Path()}, "", {}, 30);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("item.bmp: No such file or directory"), std::string::npos) << r.err;
}

TEST(Program, ReadsTheDataFromTheWorkingDirectoryByDefault) {
    ScratchDir out("program-default");
    // No --data here: the last argument starts the program inside the data folder. The trace goes
    // to the scratch folder, so nothing is written among the data.
    ProgramResult r = RunPexa({"--headless", "--frames", "3", "--trace", out.File("t.jsonl")}, PEXA_TEST_DATA_DIR);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(ReadText(out.File("t.jsonl")));
    ASSERT_EQ(lines.size(), 3u);
    // Trace ticks count from 1, so the third line is tick 3. No key was pressed, so the title is
    // still showing.
    EXPECT_EQ(lines[2].rfind("{\"tick\":3,\"title\":1,", 0), 0u) << lines[2];
}

TEST(Program, RelativePathsAreTakenFromTheStartFolder) {
    ScratchDir out("program-relative");
    // The data folder differs from the start folder, so a trace or recording opened relative to
    // the data would not be found by the reads below.
    ProgramResult r = RunPexa({"--headless", "--frames", "2", "--trace", "t.jsonl", "--record", "r.demo",
                               "--data", PEXA_TEST_DATA_DIR},
                              out.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(ReadText(out.File("t.jsonl"))).size(), 2u);
    std::vector<std::string> rec = Lines(ReadText(out.File("r.demo")));
    // Header, seed and one line for each of the two ticks. A tick without input is still written,
    // as "0 0 0", which keeps the lines in step with the ticks.
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[0], "pexa-demo 1");
    EXPECT_EQ(rec[1].rfind("seed ", 0), 0u);
    EXPECT_EQ(rec[2], "0 0 0");
}

TEST(Program, TheDocumentArgumentMustBeAFileThatOpens) {
    ScratchDir dir("program-doc");
    {
        std::ofstream(dir.File("saved.pexa")) << "anything";
    }
    ProgramResult missing = RunPexa({"--headless", "--frames", "1", "--data", PEXA_TEST_DATA_DIR, "nothere.pexa"},
                                    dir.Path());
    // A missing document gives status 1, unlike a missing demo file, which counts as a bad command
    // line and gives 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nothere.pexa: No such file or directory"), std::string::npos) << missing.err;
    ProgramResult present = RunPexa({"--headless", "--frames", "1", "--data", PEXA_TEST_DATA_DIR, "saved.pexa"},
                                    dir.Path());
    EXPECT_EQ(present.status, 0) << present.err;
    // The text is no real document: it is enough that the file opens, and the run must leave it
    // unchanged.
    EXPECT_EQ(ReadText(dir.File("saved.pexa")), "anything");
}

// The application's whole run, in this process, on the headless backend.
class ApplicationRun : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        // The application is started without a data option, so it finds its pictures and sounds
        // through the working directory.
        m_cwd = std::make_unique<WorkingDir>(PEXA_TEST_DATA_DIR);
    }
    void TearDown() override {
        m_cwd.reset();
        // The resources are reached through a global and would outlast this test, so they are
        // cleared here, before the base fixture takes down its part.
        AfxGetResources().Clear();
        HeadlessFixture::TearDown();
    }
    std::unique_ptr<WorkingDir> m_cwd;
};

TEST_F(ApplicationRun, EscapeEndsTheLoopWithStatusZero) {
    // Escape is held down before the loop starts, since AfxWinMain returns only when the run is
    // over and nothing can be pressed from here in between.
    uint8_t keys[256] = {};
    keys[DIK_ESCAPE] = 0x80;
    headless->SetKeys(keys);
    EXPECT_EQ(AfxWinMain(&theApp, {}), 0);
    EXPECT_TRUE(theApp.m_bQuitReceived);
    // All runs share this process, so a finished one must not leave its main window behind for the
    // next.
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(ApplicationRun, WithoutADisplayTheProgramEndsWithStatusOne) {
    // Set before the start, because the surface is created during start-up.
    headless->Faults().primarySurface = true;
    EXPECT_EQ(AfxWinMain(&theApp, {}), 1);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // An ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(headless->MessageBoxes().empty());
    EXPECT_EQ(headless->MessageBoxes().back(), "Failed Create CDD");
}

TEST_F(ApplicationRun, WithoutInputDevicesTheGameStillRunsAndClosesCleanly) {
    headless->Faults().inputCreate = true;
    // Nothing can be pressed: the window manager closes the window instead.
    ASSERT_EQ(headless->PendingMessages(), 0u);
    int ticks = 0;
    plat::Headless* h = headless;
    // A local class can't use the test's local variables, so the counter is handed in through a
    // pointer.
    class CountingApp : public CPexaApp {
    public:
        int* pTicks;
        plat::Headless* pHeadless;
        void OnAfterDispatch(const plat::Message& msg) override {
            // The counter goes up only for tick messages, as && stops at any other. Comparing with
            // == posts the close once, at the fifth tick.
            if (msg.message == WM_GAME_TICK && ++*pTicks == 5)
                plat::Window().PostMessage(AfxGetMainWnd()->GetSafeHwnd(), WM_CLOSE, 0, 0);
        }
    };
    CountingApp app;
    app.pTicks = &ticks;
    app.pHeadless = h;
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    // Exactly 5: the close posted during the fifth tick must end the loop before a sixth is
    // dispatched.
    EXPECT_EQ(ticks, 5);
}

}  // namespace
