// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's start-up through the real shell: the application's document
// template makes the document, the frame and the view, whose initial update
// opens the devices, loads the 18 pictures and the resident sounds and starts
// the timer. Faults of the headless backend and broken data files show each
// failure message in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "MainFrm.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"
#include "input/CKeyboard.h"
#include "pexa.h"
#include "pexaDoc.h"
#include "pexaView.h"
#include "config/RunConfig.h"
#include "sound/CSound.h"
#include "support/BmpBuilder.h"
#include "support/HeadlessFixture.h"
#include "support/ToolFiles.h"
#include "timer/CMMTimer.h"

DECLARE_DYNCREATE(CPexaView)

namespace {

namespace fs = std::filesystem;

// The picture table: file and view member, in load order.
struct Row {
    const char* file;
    int CPexaView::*member;
};
const Row kTable[18] = {
    {"back.bmp", &CPexaView::m_imgBack},       {"open.bmp", &CPexaView::m_imgOpen},
    {"leftp.bmp", &CPexaView::m_imgLeftP},     {"rightp.bmp", &CPexaView::m_imgRightP},
    {"chara.bmp", &CPexaView::m_imgChara},     {"target.bmp", &CPexaView::m_imgTarget},
    {"gun.bmp", &CPexaView::m_imgGun},         {"enemy.bmp", &CPexaView::m_imgEnemy},
    {"pokbal_e.bmp", &CPexaView::m_imgPokbalE}, {"pokbal_p.bmp", &CPexaView::m_imgPokbalP},
    {"splint.bmp", &CPexaView::m_imgSplint},   {"inmag.bmp", &CPexaView::m_imgInmag},
    {"item.bmp", &CPexaView::m_imgItem},       {"missile.bmp", &CPexaView::m_imgMissile},
    {"life.bmp", &CPexaView::m_imgLife},       {"over.bmp", &CPexaView::m_imgOver},
    {"number.bmp", &CPexaView::m_imgNumber},   {"fire.bmp", &CPexaView::m_imgFire},
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A copy of the generated data in a folder of its own, which becomes the
// working directory; the application object starts the game in it.
class StartupTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        ASSERT_TRUE(fs::exists(fs::path(PEXA_TEST_DATA_DIR) / "back.bmp")) << "no generated data";
        m_dir = std::make_unique<ScratchDir>("startup");
        for (const auto& entry : fs::directory_iterator(PEXA_TEST_DATA_DIR))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                fs::copy_file(entry.path(), fs::path(m_dir->Path()) / entry.path().filename());
        std::string error;
        ASSERT_TRUE(AfxGetResources().LoadFolder(PEXA_SOURCE_DIR "/resources", &error)) << error;
        m_cwd = std::make_unique<WorkingDir>(m_dir->Path());
    }
    void TearDown() override {
        theApp.ExitInstance();
        theApp.m_pConfig = nullptr;
        m_cwd.reset();
        m_dir.reset();
        AfxGetResources().Clear();
        HeadlessFixture::TearDown();
    }

    // The New command of a freshly started application: document, frame,
    // view and the view's initial update. Null when the start-up gave up.
    CPexaView* Start() {
        theApp.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPexaDoc),
                                                     RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CPexaView)));
        theApp.OnFileNew();
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        return frame ? dynamic_cast<CPexaView*>(frame->GetActiveView()) : nullptr;
    }

    const std::vector<std::string>& Boxes() const { return headless->MessageBoxes(); }

    // Runs the queued messages through the application, as its loop would,
    // without firing the timer. False once WM_QUIT was taken.
    bool Pump() {
        while (headless->PendingMessages() > 0) {
            plat::Message msg;
            if (!plat::Window().GetMessage(&msg)) return false;
            if (!theApp.ShouldDispatch(msg)) continue;
            theApp.PumpMessage(msg);
        }
        return true;
    }

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<WorkingDir> m_cwd;
};

TEST_F(StartupTest, LoadsThePicturesAsIds0To17InTableOrderAndStartsOnTheTitle) {
    CPexaView* view = Start();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    ASSERT_NE(view->m_pCDD, nullptr);
    EXPECT_EQ(view->m_pCDD->m_nSurfaces, 18);
    for (int id = 0; id < 18; ++id) {
        SCOPED_TRACE(kTable[id].file);
        EXPECT_EQ(view->*kTable[id].member, id);
        ASSERT_NE(view->m_pCDD->m_pImage[id], nullptr);
        EXPECT_EQ(view->m_pCDD->m_pImage[id]->m_strFileName, kTable[id].file);
    }
    // Colour key 0 on exactly the keyed rows.
    const bool keyed[18] = {0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1};
    for (int id = 0; id < 18; ++id) EXPECT_EQ(view->m_pCDD->m_bColorKey[id], keyed[id] ? 1 : 0) << id;

    EXPECT_EQ(view->m_bTitle, 1);
    EXPECT_EQ(view->m_bGameOver, 0);
    EXPECT_EQ(view->m_nFrame, 0);
    EXPECT_EQ(view->m_nMoveStep, 4);
    EXPECT_EQ(view->m_bBlink, 1);
    EXPECT_EQ(view->m_nBlinkCount, 0);
    EXPECT_EQ(view->m_nFramePeriod, 50);
    EXPECT_TRUE(SameRect(view->m_rcOpen, {0, 0, 640, 480}));
    EXPECT_TRUE(SameRect(view->m_rcLeftP, {0, 0, 48, 480}));
    EXPECT_TRUE(SameRect(view->m_rcRightP, {0, 0, 192, 480}));
    EXPECT_TRUE(SameRect(view->m_rcLife, {0, 0, 32, 32}));
    EXPECT_TRUE(SameRect(view->m_rcOver, {0, 0, 512, 64}));
    EXPECT_TRUE(SameRect(view->m_rcGun[3], {0, 163, 128, 216}));
    EXPECT_EQ(view->m_player.m_nLives, 3);
    EXPECT_NE(view->m_sndBgm.m_pBuffer, nullptr);
    EXPECT_NE(view->m_sndPlayerBomb.m_pBuffer, nullptr);
    EXPECT_NE(view->m_pMouse, nullptr);
    ASSERT_NE(view->m_pKeyboard, nullptr);

    // The caption names the untitled document and the program.
    EXPECT_EQ(static_cast<CMainFrame*>(AfxGetMainWnd())->GetTitle(), "Untitled - pexa");

    // The timer posts to the view's own window, not the frame's.
    EXPECT_EQ(g_hWndView, view->GetSafeHwnd());
    EXPECT_NE(g_hWndView, AfxGetMainWnd()->GetSafeHwnd());
    ASSERT_NE(view->m_pTimer, nullptr);
    headless->FireTimers();
    plat::Message msg;
    ASSERT_TRUE(plat::Window().GetMessage(&msg));
    EXPECT_EQ(msg.message, WM_GAME_TICK);
    EXPECT_EQ(msg.hwnd, view->GetSafeHwnd());
}

class BackHeight : public StartupTest, public ::testing::WithParamInterface<int> {};

TEST_P(BackHeight, SetsTheBackgroundWindowToTheBottomRows) {
    const int height = GetParam();
    BmpBuilder back;
    back.width = 400;
    back.height = height;
    m_dir->Write("back.bmp", back.Bytes());
    CPexaView* view = Start();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(view->m_nBackHeight, height);
    EXPECT_TRUE(SameRect(view->m_rcBack, {0, height - 480, 400, height}))
        << view->m_rcBack.top << " " << view->m_rcBack.bottom;
}

INSTANTIATE_TEST_SUITE_P(Heights, BackHeight, ::testing::Values(480, 481, 2000));

// One fault of the backend, the boxes it must show in order, and whether
// the game still starts.
struct FaultCase {
    const char* name;
    std::function<void(Faults&)> set;
    std::vector<std::string> boxes;
    bool starts;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kFourMouseBoxes(4, "Failed Create Mouse");

std::vector<FaultCase> FaultCases() {
    return {
        {"KeyboardDevice", [](auto& f) { f.keyboardDevice = true; }, {"Failed Create Key"}, true},
        {"InputSystem", [](auto& f) { f.inputCreate = true; },
         {"Failed Create Key", "Failed Create Mouse", "Failed Create Mouse", "Failed Create Mouse",
          "Failed Create Mouse"},
         true},
        {"MouseInput", [](auto& f) { f.mouseInputCreate = true; }, kFourMouseBoxes, true},
        {"MouseDevice", [](auto& f) { f.mouseDevice = true; },
         {"Failed Create Mouse", "Failed Create Mouse", "Failed Create Mouse"}, true},
        {"MouseFormat", [](auto& f) { f.mouseFormat = true; }, {"Failed Create Mouse"}, true},
        {"MouseCooperative", [](auto& f) { f.mouseCooperative = true; }, {"Failed Create Mouse"}, true},
        {"SoundDevice", [](auto& f) { f.soundCreate = true; }, {"Failed Create Sound"}, true},
        {"SoundCooperative", [](auto& f) { f.soundCooperative = true; }, {"Failed Create Sound"}, true},
        {"DisplayMode", [](auto& f) { f.displayMode = true; }, {"SetDisplayMode", "Failed Create CDD"}, false},
        {"DisplayObject", [](auto& f) { f.displayCreate = true; },
         {"Failed DirectDrawCreateEX", "Failed Create CDD"}, false},
        {"Palette", [](auto& f) { f.paletteSet = true; }, {"Failed Create Palette"}, true},
        // No picture gets a surface: the first says so, the other 17 go to
        // standard error, one box counts them, and the start-up gives up.
        {"PictureSurfaces", [](auto& f) { f.surfaceCreate = true; },
         {"Failed Create CDD", "17 more problems were written to standard error."}, false},
        {"TimerEvent", [](auto& f) { f.timerEvent = true; }, {}, true},
    };
}

class StartupFault : public StartupTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StartupFault, ShowsItsMessagesInPlace) {
    const FaultCase& c = GetParam();
    c.set(*faults);
    CPexaView* view = Start();
    EXPECT_EQ(Boxes(), c.boxes);
    if (!c.starts) {
        // Without a display the game cannot be played: the document is not
        // made, no window is left and the program would end.
        EXPECT_EQ(view, nullptr);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        return;
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_imgFire, 17);
    // The game still runs its ticks: one tick of play with whatever is there.
    view->SendMessage(WM_GAME_TICK);
    view->m_bTitle = 0;
    view->SendMessage(WM_GAME_TICK);
    EXPECT_EQ(view->m_nFrame, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, StartupFault, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, WithoutASoundDeviceTheGameIsSilent) {
    faults->soundCreate = true;
    CPexaView* view = Start();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_sndBgm.m_pBuffer, nullptr);
    EXPECT_EQ(view->m_sndPlayerBomb.m_pBuffer, nullptr);
    uint8_t keys[256] = {};
    keys[DIK_RETURN] = 0x80;
    headless->SetKeys(keys);
    view->SendMessage(WM_GAME_TICK);  // acquires the keyboard
    view->SendMessage(WM_GAME_TICK);  // Enter starts the music, which is silent
    EXPECT_EQ(view->m_bTitle, 0);
    EXPECT_TRUE(headless->PlayedSounds().empty());
}

// A picture that gets no surface: its box in place, the other pictures and
// the palette still loaded, and then the start-up gives up as for a missing
// picture, so the game never runs without it.
TEST_F(StartupTest, ABrokenPictureShowsItsMessagesThenEndsTheStartUp) {
    const std::string text = "this is not a picture";
    m_dir->Write("enemy.bmp", std::vector<uint8_t>(text.begin(), text.end()));
    ClearPictureFailures();
    ::testing::internal::CaptureStderr();
    CPexaView* view = Start();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"enemy.bmp BMP 파일이 아닙니다.",
                                                 "1 more problem was written to standard error."}));
    EXPECT_NE(err.find("pexa: Failed Create CDD\n"), std::string::npos) << err;
    ASSERT_EQ(PictureFailures().size(), 1u);
    EXPECT_EQ(PictureFailures()[0].strFile, "enemy.bmp");
    // The timer was never started.
    headless->FireTimers();
    plat::Message msg;
    while (plat::Window().GetMessage(&msg)) EXPECT_NE(msg.message, WM_GAME_TICK);
    ClearPictureFailures();
}

// A damaged data folder is not one box per fault: once a picture got no
// surface the start-up is known to fail, its first box stays, every later
// problem goes to standard error only (in order, each as "pexa: text"), and
// one closing box says how many. Boxes before that fault are not affected,
// and a picture missing altogether afterwards is one of the problems.
struct DamagedCase {
    const char* name;
    std::vector<std::string> empty;    // pictures emptied
    std::vector<std::string> missing;  // pictures removed
    bool noSound;                      // the sound device fails first
    std::vector<std::string> boxes;
    std::vector<std::string> errLines;  // all of standard error, in order
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

const std::string kNoHeader = " BMPHEADER를 읽을 수없습니다.";

std::vector<DamagedCase> DamagedCases() {
    std::vector<std::string> all;
    for (const Row& row : kTable) all.push_back(row.file);
    // Every picture emptied: 18 times the picture's own message and "Failed
    // Create CDD", then the palette's; the first of the 37 is a box.
    std::vector<std::string> everyLine;
    for (const Row& row : kTable) {
        everyLine.push_back(std::string("pexa: ") + row.file + kNoHeader);
        everyLine.push_back("pexa: Failed Create CDD");
    }
    everyLine.push_back("pexa: Failed Create Palette");
    everyLine.push_back("pexa: 36 more problems were written to standard error.");
    return {
        {"EveryPictureEmpty", all, {}, false,
         {"back.bmp" + kNoHeader, "36 more problems were written to standard error."}, everyLine},
        {"EmptyThenMissing", {"chara.bmp", "enemy.bmp"}, {"fire.bmp"}, true,
         {"Failed Create Sound", "chara.bmp" + kNoHeader, "4 more problems were written to standard error."},
         {"pexa: Failed Create Sound", "pexa: chara.bmp" + kNoHeader, "pexa: Failed Create CDD",
          "pexa: enemy.bmp" + kNoHeader, "pexa: Failed Create CDD", "pexa: fire.bmp: No such file or directory",
          "pexa: 4 more problems were written to standard error."}},
    };
}

class DamagedData : public StartupTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedData, ShowsTheFirstFaultAndCountsTheRest) {
    const DamagedCase& c = GetParam();
    for (const std::string& name : c.empty) m_dir->Write(name, {});
    for (const std::string& name : c.missing) fs::remove(m_dir->File(name));
    faults->soundCreate = c.noSound;
    ClearPictureFailures();
    ::testing::internal::CaptureStderr();
    CPexaView* view = Start();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(Boxes(), c.boxes);
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, c.errLines) << err;
    ClearPictureFailures();
    // Boxes are shown again after the start-up ended.
    AfxMessageBox("again");
    EXPECT_EQ(Boxes().back(), "again");
}

INSTANTIATE_TEST_SUITE_P(Folders, DamagedData, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A 16-colour background: as a 4-bit picture (ImageMagick) it gets no
// surface and no palette, and the start-up gives up after both boxes; as an
// 8-bit picture with a 16-entry table it is shown, without the palette.
TEST_F(StartupTest, ASixteenColourBackgroundCannotMakeThePalette) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_TRUE(RunQuiet("convert -size 400x600 gradient:red-blue -colors 16 -type Palette BMP3:" +
                         ShellQuote(m_dir->File("back.bmp"))));
    EXPECT_EQ(Start(), nullptr);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Failed Create CDD", "1 more problem was written to standard error."}));
    ClearPictureFailures();
}

TEST_F(StartupTest, AnEightBitBackgroundOfSixteenColoursStartsWithoutThePalette) {
    BmpBuilder back;
    back.width = 400;
    back.height = 600;
    back.clrUsed = 16;
    m_dir->Write("back.bmp", back.Bytes());
    CPexaView* view = Start();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed Create Palette"});
    EXPECT_EQ(view->m_nBackHeight, 600);
}

// --nosound: no sound device is asked for, so none can fail and no box says
// so; the game runs silent.
TEST_F(StartupTest, WithNoSoundNoDeviceIsOpenedAndNothingIsSaid) {
    faults->soundCreate = true;  // opening one would fail with a box
    RunConfig config;
    config.bNoSound = true;
    theApp.m_pConfig = &config;
    CPexaView* view = Start();
    theApp.m_pConfig = nullptr;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(g_pDirectSound, nullptr);
    EXPECT_EQ(view->m_sndBgm.m_pBuffer, nullptr);
    uint8_t keys[256] = {};
    keys[DIK_RETURN] = 0x80;
    headless->SetKeys(keys);
    view->SendMessage(WM_GAME_TICK);
    view->SendMessage(WM_GAME_TICK);
    EXPECT_EQ(view->m_bTitle, 0);
    EXPECT_TRUE(headless->PlayedSounds().empty());
}

TEST_F(StartupTest, AMissingPictureEndsTheStartUpWithABoxNamingTheFile) {
    fs::remove(m_dir->File("chara.bmp"));
    CPexaView* view = Start();
    EXPECT_EQ(view, nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("chara.bmp: ", 0), 0u) << Boxes()[0];
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // The timer was never started: nothing ever ticks.
    headless->FireTimers();
    plat::Message msg;
    while (plat::Window().GetMessage(&msg)) EXPECT_NE(msg.message, WM_GAME_TICK);
}

TEST_F(StartupTest, TheNewCommandDoesNotStartASecondGame) {
    CPexaView* view = Start();
    ASSERT_NE(view, nullptr);
    CDD* display = view->m_pCDD;
    CMMTimer* timer = view->m_pTimer;
    // Ctrl+N reaches the New command through the accelerators.
    PostMessageA(AfxGetMainWnd()->GetSafeHwnd(), WM_KEYDOWN, 0x31, plat::kModCtrl);
    ASSERT_TRUE(Pump());
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(view->m_pCDD, display);
    EXPECT_EQ(view->m_pTimer, timer);
    EXPECT_TRUE(Boxes().empty());
    // Still one timer event: one tick per firing.
    headless->FireTimers();
    EXPECT_EQ(headless->PendingMessages(), 1u);
}

TEST_F(StartupTest, ClosingTheWindowDestroysEverythingAndQuits) {
    CPexaView* view = Start();
    ASSERT_NE(view, nullptr);
    PostMessageA(AfxGetMainWnd()->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(Pump());  // WM_QUIT came
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(CWnd::FromHandle(g_hWndView), nullptr);
    // The timer is gone with the view: no tick is posted any more.
    headless->FireTimers();
    EXPECT_EQ(headless->PendingMessages(), 0u);
}

TEST_F(StartupTest, EscapeOnTheTitleQuitsThroughTheFrame) {
    CPexaView* view = Start();
    ASSERT_NE(view, nullptr);
    uint8_t keys[256] = {};
    keys[DIK_ESCAPE] = 0x80;
    headless->SetKeys(keys);
    headless->FireTimers();
    ASSERT_TRUE(Pump());  // the first read acquires the keyboard
    headless->FireTimers();
    EXPECT_FALSE(Pump());  // the tick, its WM_CLOSE, then WM_QUIT
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(StartupTest, AltEnterSwitchesBetweenFullScreenAndWindow) {
    theApp.m_bFullScreen = TRUE;
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(plat::Window().IsFullscreen());
    HWND main = AfxGetMainWnd()->GetSafeHwnd();
    PostMessageA(main, WM_KEYDOWN, DIK_RETURN, plat::kModAlt);
    ASSERT_TRUE(Pump());
    EXPECT_FALSE(plat::Window().IsFullscreen());
    PostMessageA(main, WM_KEYDOWN, DIK_RETURN, plat::kModAlt);
    ASSERT_TRUE(Pump());
    EXPECT_TRUE(plat::Window().IsFullscreen());
    // Enter alone is no switch.
    PostMessageA(main, WM_KEYDOWN, DIK_RETURN, 0);
    ASSERT_TRUE(Pump());
    EXPECT_TRUE(plat::Window().IsFullscreen());
}

}  // namespace
