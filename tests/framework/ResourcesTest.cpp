// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The resource files the shell reads at start, the files it refuses in their
// place, their parsers, and the commands they lead to: accelerators routed to
// the frame, the document and the application, the about box, and a document
// that is never written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "MainFrm.h"
#include "timer/CMMTimer.h"
#include "pexa.h"
#include "app/Screenshot.h"
#include "config/RunConfig.h"
#include "pexaDoc.h"
#include "pexaView.h"
#include "support/HeadlessFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"

// Two fixtures and two plain suites check the resources from both ends. The parser-level tests
// work on a CResources of their own, while the refusal test starts the whole program with a
// prepared folder and judges it by exit status and error output. The command tests load the same
// source folder into the global resources and drive the global theApp on the headless backend.
// Their input is either posted as key messages or handed straight to the frame, and the outcome is
// read from return values, recorded message boxes and files on disk. Because theApp and the global
// resources outlive a test, the second fixture has to undo its setup each time.
DECLARE_DYNCREATE(CPexaView)

namespace {

// GoogleTest builds a new fixture object per test, so each test here sees a freshly loaded set and
// can't be affected by what another one parsed.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so a load failure shows up
        // once with its reason instead of as many mismatched values.
        ASSERT_TRUE(res.LoadFolder(PEXA_SOURCE_DIR "/resources", &error)) << error;
    }
    CResources res;
};

TEST_F(Resources, HoldTheStringsOfTheDocumentTemplateAndTheApplication) {
    // The string is one resource split by newlines into seven fields, of which the second, fourth
    // and fifth are empty. The empty ones hold their place: dropping a newline would shift every
    // later field.
    EXPECT_EQ(res.LoadString(128), "pexa\n\nPexa\n\n\nPexa.Document\nPexa Document");
    EXPECT_EQ(res.LoadString(AFX_IDS_APP_TITLE), "pexa");
    EXPECT_EQ(res.LoadString(AFX_IDS_IDLEMESSAGE), "준비");
    // An id without a string gives an empty string, not an error.
    EXPECT_EQ(res.LoadString(4242), "");
}

TEST_F(Resources, HoldTheMenuWithTheStandardCommands) {
    const CMenu* menu = res.FindMenu(128);
    ASSERT_NE(menu, nullptr);
    // The sizes are asserted, not merely expected, since the indexing that follows would run past
    // the vector otherwise.
    ASSERT_EQ(menu->items.size(), 3u);
    EXPECT_EQ(menu->items[0].text, "파일(&F)");
    EXPECT_EQ(menu->items[0].children.size(), 8u);
    EXPECT_EQ(menu->items[1].text, "편집(&E)");
    EXPECT_EQ(menu->items[2].text, "도움말(&H)");
    const std::vector<std::pair<UINT, std::string>> items = {
        {ID_FILE_NEW, "새 파일(&N)\tCtrl+N"}, {ID_FILE_OPEN, "열기(&O)...\tCtrl+O"},
        {ID_FILE_SAVE, "저장(&S)\tCtrl+S"},   {ID_FILE_SAVE_AS, "다른 이름으로 저장(&A)..."},
        {ID_FILE_MRU_FILE1, "최근 파일"},     {ID_APP_EXIT, "종료(&X)"},
        {ID_EDIT_UNDO, "취소(&U)\tCtrl+Z"},   {ID_EDIT_CUT, "잘라내기(&T)\tCtrl+X"},
        {ID_EDIT_COPY, "복사(&C)\tCtrl+C"},   {ID_EDIT_PASTE, "붙여넣기(&P)\tCtrl+V"},
        {ID_APP_ABOUT, "pexa 정보(&A)..."},
    };
    for (const auto& [id, text] : items) {
        // The search starts at the menu bar but has to reach commands nested inside the popups.
        const CMenuItem* item = menu->FindCommand(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->text, text);
        // This checks both directions: the recent-file entry must be grayed, and each other
        // command listed must not be.
        EXPECT_EQ(item->bGrayed, id == ID_FILE_MRU_FILE1) << id;
    }
}

TEST_F(Resources, HoldTheAcceleratorTable) {
    const std::vector<ACCEL>* table = res.FindAccelerators(128);
    ASSERT_NE(table, nullptr);
    const LPARAM ctrl = plat::kModCtrl, shift = plat::kModShift, alt = plat::kModAlt;
    // Each entry is key, modifiers, command. Order counts, because the loop below compares by
    // index. One command may have several keys: 57643 is reached by 0x2C with Ctrl and by 0x0E
    // with Alt.
    const std::vector<std::tuple<UINT, LPARAM, UINT>> want = {
        {0x31, ctrl, 57600}, {0x18, ctrl, 57601},  {0x1F, ctrl, 57603},  {0x2C, ctrl, 57643},
        {0x2D, ctrl, 57635}, {0x2E, ctrl, 57634},  {0x2F, ctrl, 57637},  {0x0E, alt, 57643},
        {0xD3, shift, 57635}, {0xD2, ctrl, 57634}, {0xD2, shift, 57637}, {0x40, 0, 57680},
        {0x40, shift, 57681},
    };
    ASSERT_EQ(table->size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ((*table)[i].nKey, std::get<0>(want[i])) << i;
        EXPECT_EQ((*table)[i].mods, std::get<1>(want[i])) << i;
        EXPECT_EQ((*table)[i].nCmd, std::get<2>(want[i])) << i;
    }
}

TEST_F(Resources, HoldTheAboutDialog) {
    const CDialogTemplate* dlg = res.FindDialog(100);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->cx, 235);
    EXPECT_EQ(dlg->cy, 55);
    EXPECT_EQ(dlg->caption, "pexa 정보");
    EXPECT_EQ(dlg->fontName, "굴림");
    EXPECT_EQ(dlg->nFontSize, 9);
    ASSERT_EQ(dlg->items.size(), 4u);
    EXPECT_EQ(dlg->items[0].kind, "ICON");
    EXPECT_EQ(dlg->items[0].text, "128");
    EXPECT_EQ(dlg->items[0].x, 11);
    // The placeholder is still raw in the loaded template; the about box test below expects the
    // version in its place.
    EXPECT_EQ(dlg->items[1].text, "pexa 버전 {version}");
    EXPECT_EQ(dlg->items[1].x, 40);
    EXPECT_EQ(dlg->items[1].y, 10);
    EXPECT_EQ(dlg->items[2].y, 25);
    EXPECT_EQ(dlg->items[3].kind, "DEFPUSHBUTTON");
    EXPECT_EQ(dlg->items[3].text, "확인");
    EXPECT_EQ(dlg->items[3].nID, IDOK);
    EXPECT_EQ(dlg->items[3].x, 178);
}

TEST(ResourceParsers, RefuseBrokenFilesNamingTheLine) {
    CResources res;
    std::string error;
    const std::vector<std::tuple<bool (CResources::*)(const std::string&, std::string*), std::string, std::string>>
        cases = {
            {&CResources::ParseStrings, "128 \"open", "line 1: unterminated"},
            {&CResources::ParseStrings, "# ok\nabc \"x\"", "line 2"},
            {&CResources::ParseStrings, "1 \"bad \\q escape\"", "escape"},
            {&CResources::ParseStrings, "70000 \"x\"", "line 1"},
            {&CResources::ParseMenus, "POPUP \"x\"", "line 1: expected MENU"},
            {&CResources::ParseMenus, "MENU 1\nPOPUP \"x\"\nEND", "no END"},
            {&CResources::ParseMenus, "MENU 1\nMENUITEM \"x\" 0\nEND", "line 2"},
            {&CResources::ParseAccelerators, "ACCELERATORS 1\nCtrl+Q+ 5\nEND", "line 2"},
            {&CResources::ParseAccelerators, "ACCELERATORS 1\nHyper+N 5\nEND", "unknown modifier Hyper"},
            {&CResources::ParseAccelerators, "ACCELERATORS 1\nCtrl+N 57600", "no END"},
            {&CResources::ParseDialogs, "DIALOG 100 0 0 235\nEND", "line 1"},
            {&CResources::ParseDialogs, "DIALOG 100 0 0 235 55\nLTEXT \"x\" -1 1 2 3\nEND", "line 2"},
        };
    for (const auto& [parse, text, message] : cases) {
        SCOPED_TRACE(text);
        // Without clearing, a parser that failed silently could pass on the message left by the
        // previous case.
        error.clear();
        EXPECT_FALSE((res.*parse)(text, &error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

// A resource file that is not a regular file, or too large to be one, is
// refused by name without waiting on it or reading it whole; the game runs on
// without the resources.
TEST(ResourceFiles, OnlyRegularFilesOfAtMostOneMiBAreRead) {
    namespace fs = std::filesystem;
    // One refused file: its name, how to put the bad version at a given path, and the reason the
    // program must print.
    struct Case {
        const char* file;
        std::function<bool(const std::string& path)> make;
        std::string reason;
    };
    // Each kind would hurt a naive reader differently: opening a pipe for reading blocks until a
    // writer appears, and /dev/zero never reaches an end.
    const std::vector<Case> cases = {
        {"strings.txt", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
         "not a regular file (a named pipe)"},
        {"menus.txt", [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; },
         "not a regular file (a character device)"},
        {"accelerators.txt", [](const std::string& path) { return fs::create_directory(path); },
         "Is a directory"},
        // Well-formed, only too long.
        {"dialogs.txt",
         [](const std::string& path) {
             std::ofstream out(path);
             // Each line is 16 bytes with its newline, so 131072 of them make exactly 2 MiB, twice
             // the limit.
             for (int i = 0; i < (2 << 20) / 16; ++i) out << "# a comment ...\n";
             return bool(out);
         },
         "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDir dir("resources-refused");
        // The other text files are copied intact so that only the one under test can cause a
        // complaint. Its own name is left out because mkfifo and symlink fail on an existing path.
        for (const auto& entry : fs::directory_iterator(PEXA_SOURCE_DIR "/resources"))
            if (entry.path().extension() == ".txt" && entry.path().filename() != c.file)
                fs::copy_file(entry.path(), fs::path(dir.Path()) / entry.path().filename());
        ASSERT_TRUE(c.make(dir.File(c.file)));
        const ProgramResult r = RunPexa({"--headless", "--frames", "5", "--data", PEXA_TEST_DATA_DIR}, "",
                                        {"PEXA_RESOURCES=" + dir.Path()}, 30);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 0) << r.err;
        // The whole line is matched, from the program's prefix to the newline, so extra text after
        // the reason would fail.
        EXPECT_NE(r.err.find("pexa: resources: " + dir.File(c.file) + ": " + c.reason + "\n"), std::string::npos)
            << r.err;
    }
}

// The application with its document template on the headless backend.
class Commands : public HeadlessFixture {
protected:
    // The base fixture comes first, and the resources are loaded before the template is registered
    // under its resource id.
    void SetUp() override {
        HeadlessFixture::SetUp();
        std::string error;
        ASSERT_TRUE(AfxGetResources().LoadFolder(PEXA_SOURCE_DIR "/resources", &error)) << error;
        m_cwd = std::make_unique<WorkingDir>(PEXA_TEST_DATA_DIR);
        theApp.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPexaDoc),
                                                     RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CPexaView)));
    }
    void TearDown() override {
        theApp.ExitInstance();
        // A test may point this at a local object, and a failed ASSERT leaves the body before its
        // own reset, so it is cleared here as well.
        theApp.m_pConfig = nullptr;
        m_cwd.reset();
        AfxGetResources().Clear();
        HeadlessFixture::TearDown();
    }
    // Posts the key to the main window, which must already exist, then pumps until the queue is
    // empty. Messages posted while handling the key are therefore processed too before the caller
    // checks results.
    void Key(UINT key, LPARAM mods) {
        PostMessageA(AfxGetMainWnd()->GetSafeHwnd(), WM_KEYDOWN, key, mods);
        while (headless->PendingMessages() > 0) {
            plat::Message msg;
            if (!plat::Window().GetMessage(&msg)) break;
            theApp.PumpMessage(msg);
        }
    }
    std::unique_ptr<WorkingDir> m_cwd;
};

TEST_F(Commands, TheAboutCommandShowsTheAboutBoxTexts) {
    CAboutBox about;
    EXPECT_EQ(about.GetCaption(), "pexa 정보");
    EXPECT_EQ(about.DoModal(), IDOK);
    ASSERT_EQ(headless->MessageBoxes().size(), 1u);
    // The caption is not part of the recorded text; the two text lines are joined by a newline,
    // with {version} replaced.
    EXPECT_EQ(headless->MessageBoxes()[0], "pexa 버전 " PEXA_VERSION "\n마우스로 겨누고 방향키로 피하세요");
    // A second showing finds the same texts.
    EXPECT_EQ(CAboutBox().DoModal(), IDOK);
    ASSERT_EQ(headless->MessageBoxes().size(), 2u);
    EXPECT_EQ(headless->MessageBoxes()[1], headless->MessageBoxes()[0]);
}

TEST_F(Commands, AcceleratorsWithoutAHandlerAreNotTranslated) {
    theApp.OnFileNew();
    ASSERT_NE(AfxGetMainWnd(), nullptr);
    auto* frame = static_cast<CMainFrame*>(AfxGetMainWnd());
    // Exit is the framework's, About and New the application's, Save the
    // document's; the Edit commands have none.
    EXPECT_TRUE(theApp.HasCommandHandler(ID_APP_EXIT));
    EXPECT_TRUE(theApp.HasCommandHandler(ID_APP_ABOUT));
    EXPECT_TRUE(frame->GetActiveDocument()->HasCommandHandler(ID_FILE_SAVE));
    for (UINT cmd : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_NEXT_PANE})
        EXPECT_FALSE(frame->OnCmdMsg(cmd)) << cmd;
    // This key is in the accelerator table, yet the message is left untranslated because no
    // handler takes the copy command.
    plat::Message copy{frame->GetSafeHwnd(), WM_KEYDOWN, 0x2E, plat::kModCtrl};
    EXPECT_FALSE(frame->PreTranslateMessage(copy));
    plat::Message newDoc{frame->GetSafeHwnd(), WM_KEYDOWN, 0x31, plat::kModCtrl};
    EXPECT_TRUE(frame->PreTranslateMessage(newDoc));
    // The same key with another modifier is no accelerator.
    plat::Message shifted{frame->GetSafeHwnd(), WM_KEYDOWN, 0x31, plat::kModCtrl | plat::kModShift};
    EXPECT_FALSE(frame->PreTranslateMessage(shifted));
}

TEST_F(Commands, SavingTheDocumentNeverTouchesItsFile) {
    ScratchDir dir("document");
    {
        // The stream is a temporary, so the text is flushed and the file closed at the end of this
        // statement, before the document is opened.
        std::ofstream(dir.File("notes.txt")) << "the player's own file";
    }
    ASSERT_NE(theApp.OpenDocumentFile(dir.File("notes.txt").c_str()), nullptr);
    auto* frame = static_cast<CMainFrame*>(AfxGetMainWnd());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "notes.txt - pexa");
    Key(0x1F, plat::kModCtrl);  // Ctrl+S
    EXPECT_EQ(ReadText(dir.File("notes.txt")), "the player's own file");
    EXPECT_NE(AfxGetMainWnd(), nullptr);
}

TEST_F(Commands, ADocumentThatCannotBeOpenedMakesNoWindow) {
    EXPECT_EQ(theApp.OpenDocumentFile("/nonexistent/pexa.doc"), nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    ASSERT_EQ(headless->MessageBoxes().size(), 1u);
    EXPECT_EQ(headless->MessageBoxes()[0], "/nonexistent/pexa.doc: No such file or directory");
    // The root exists but is a directory, so this covers a failure other than a missing file.
    EXPECT_EQ(theApp.OpenDocumentFile("/"), nullptr);
    EXPECT_EQ(headless->MessageBoxes().back(), "/: Is a directory");
}

TEST_F(Commands, F12SavesTheShownFrameInTheStartFolder) {
    ScratchDir dir("f12");
    // The application only holds a pointer to this local, which is why it is taken back before the
    // test ends.
    RunConfig config;
    config.strScreenshotDir = dir.Path();
    theApp.m_pConfig = &config;
    theApp.OnFileNew();
    ASSERT_NE(AfxGetMainWnd(), nullptr);
    auto* view = static_cast<CPexaView*>(static_cast<CMainFrame*>(AfxGetMainWnd())->GetActiveView());
    view->SendMessage(WM_GAME_TICK);  // shows the title picture
    // 0x58 is not in the accelerator table, so this key takes another route than the commands
    // above. Pressing it twice shows that the second picture gets the next number instead of
    // replacing the first.
    Key(0x58, 0);
    Key(0x58, 0);
    theApp.m_pConfig = nullptr;
    ASSERT_TRUE(std::filesystem::exists(dir.File("pexa-0000.bmp")));
    ASSERT_TRUE(std::filesystem::exists(dir.File("pexa-0001.bmp")));
    // An 8-bit BMP: 14 bytes of file header, 40 of info header, 256 palette entries of 4 bytes,
    // and one byte per pixel, 308278 in all. Rows need no padding, as 640 is a multiple of 4.
    EXPECT_EQ(std::filesystem::file_size(dir.File("pexa-0000.bmp")), 14u + 40u + 1024u + 640u * 480u);
}

}  // namespace
