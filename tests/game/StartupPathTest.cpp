// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game tests build the game through the harness, which runs the view's
// own start-up steps without the timer. Here that game is held against the
// program's real start-up (the application's New command: document, frame,
// view and its initial update, on the headless backend): every member the
// start-up sets, the random generator's next draw, and the first frame shown
// must be the same.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "GameRandom.h"
#include "MainFrm.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"
#include "input/CKeyboard.h"
#include "pexa.h"
#include "pexaDoc.h"
#include "pexaView.h"
#include "config/RunConfig.h"
#include "platform/audio.h"
#include "replay/Trace.h"
#include "sound/CSound.h"
#include "support/GameFixture.h"
#include "support/WorkingDir.h"
#include "timer/CMMTimer.h"

DECLARE_DYNCREATE(CPexaView)

namespace {

constexpr uint32_t kSeed = 4242;

// What a start-up left behind, one fact a line ("name value"), and what the
// first tick showed.
struct Started {
    std::vector<std::string> state;
    std::vector<std::string> boxes;
    std::vector<uint8_t> pixels;
    std::vector<plat::PaletteEntry> palette;
    // Shown by the start-up itself, before the first tick.
    bool shownBeforeTick = false;
    std::vector<uint8_t> pixelsBeforeTick;
    // Conversions the mixer found made already, before the first tick and
    // after a one-shot sound was loaded then.
    size_t conversionHits = 0;
    size_t conversionHitsAfterLoad = 0;
};

// The mixer's conversion cache hits, 0 without a mixer.
size_t ConversionHits() {
    auto* device = dynamic_cast<plat::MixerSoundDevice*>(g_pDirectSound.get());
    return device ? device->GetMixer()->Conversions().Hits() : 0;
}

std::string Rect(const RECT& rc) {
    std::ostringstream out;
    out << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    return out.str();
}

template <typename T, size_t N>
int Occupied(T* const (&table)[N]) {
    int n = 0;
    for (T* p : table) n += p != nullptr;
    return n;
}

// Every member the start-up sets, named independently of the view's table.
std::vector<std::string> Describe(const CPexaView& v) {
    std::vector<std::string> lines;
    auto add = [&](const std::string& name, const auto& value) {
        std::ostringstream out;
        out << name << " " << value;
        lines.push_back(out.str());
    };
    add("started", v.m_bStarted);
    add("keyboard", v.m_pKeyboard && v.m_pKeyboard->m_pDevice ? "device" : "none");
    add("mouse.input", v.m_pMouseInput != nullptr);
    add("mouse.device", v.m_pMouse != nullptr);
    add("sound.bgm", v.m_sndBgm.m_pBuffer ? v.m_sndBgm.m_strFileName : "silent");
    add("sound.playerBomb", v.m_sndPlayerBomb.m_pBuffer ? v.m_sndPlayerBomb.m_strFileName : "silent");

    const CDD* dd = v.m_pCDD;
    add("display", dd ? "made" : "none");
    if (dd) {
        add("display.ready", dd->m_bReady);
        add("display.primary", dd->m_pPrimary != nullptr);
        add("display.back", dd->m_pBack != nullptr);
        add("display.palette", dd->m_pPalette != nullptr);
        add("display.surfaces", dd->m_nSurfaces);
        for (int id = 0; id < MAX_SURFACES; ++id) {
            const CBmpImage* image = dd->m_pImage[id];
            if (!image && !dd->m_pSurface[id] && !dd->m_bColorKey[id]) continue;
            std::ostringstream out;
            out << (image ? image->m_strFileName : "-") << " " << (image ? image->GetWidth() : 0) << "x"
                << (image ? image->GetHeight() : 0) << " surface " << (dd->m_pSurface[id] != nullptr) << " key "
                << dd->m_bColorKey[id];
            add("picture." + std::to_string(id), out.str());
        }
    }
    const std::pair<const char*, int> ids[] = {
        {"back", v.m_imgBack},     {"open", v.m_imgOpen},       {"leftP", v.m_imgLeftP},
        {"rightP", v.m_imgRightP}, {"chara", v.m_imgChara},     {"target", v.m_imgTarget},
        {"gun", v.m_imgGun},       {"enemy", v.m_imgEnemy},     {"pokbalE", v.m_imgPokbalE},
        {"pokbalP", v.m_imgPokbalP}, {"splint", v.m_imgSplint}, {"inmag", v.m_imgInmag},
        {"item", v.m_imgItem},     {"missile", v.m_imgMissile}, {"life", v.m_imgLife},
        {"over", v.m_imgOver},     {"number", v.m_imgNumber},   {"fire", v.m_imgFire},
    };
    for (const auto& [name, id] : ids) add(std::string("img.") + name, id);

    add("framePeriod", v.m_nFramePeriod);
    add("backHeight", v.m_nBackHeight);
    add("rc.back", Rect(v.m_rcBack));
    add("rc.open", Rect(v.m_rcOpen));
    add("rc.leftP", Rect(v.m_rcLeftP));
    add("rc.rightP", Rect(v.m_rcRightP));
    add("rc.life", Rect(v.m_rcLife));
    add("rc.over", Rect(v.m_rcOver));
    add("rc.number", Rect(v.m_rcNumber));
    for (int i = 0; i < 4; ++i) add("rc.gun" + std::to_string(i), Rect(v.m_rcGun[i]));

    add("slots", Occupied(v.m_enemy) + Occupied(v.m_item) + Occupied(v.m_playerBlast) + Occupied(v.m_fire) +
                     Occupied(v.m_splinter) + Occupied(v.m_shot) + Occupied(v.m_enemyBlast));
    add("soundSlots", Occupied(v.m_sndEnemyBomb) + Occupied(v.m_sndFire0) + Occupied(v.m_sndHit0) +
                          Occupied(v.m_sndReload0) + Occupied(v.m_sndFire2) + Occupied(v.m_sndHit2) +
                          Occupied(v.m_sndReload2) + Occupied(v.m_sndBomb) + (v.m_sndFire1 != nullptr) +
                          (v.m_sndHit1 != nullptr) + (v.m_sndReload1 != nullptr));
    add("moveStep", v.m_nMoveStep);
    add("blink", v.m_bBlink);
    add("blinkCount", v.m_nBlinkCount);
    // The game state as the trace writes it: the gunman, the frame, title
    // and game over.
    add("trace", FormatTraceLine(0, v, {}));
    return lines;
}

// The shown frame and its palette.
void TakeFrame(Started* started) {
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&started->pixels, &started->palette));
}

// The program's own start-up in the data folder, then one tick through the
// message loop's path.
Started StartProgram() {
    Started started;
    plat::Headless* headless = plat::InstallHeadless();
    std::string error;
    EXPECT_TRUE(AfxGetResources().LoadFolder(PEXA_SOURCE_DIR "/resources", &error)) << error;
    {
        WorkingDir cwd(PEXA_TEST_DATA_DIR);
        RunConfig config;
        config.nSeed = kSeed;
        theApp.m_pConfig = &config;
        theApp.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPexaDoc),
                                                     RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CPexaView)));
        theApp.OnFileNew();
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        auto* view = frame ? dynamic_cast<CPexaView*>(frame->GetActiveView()) : nullptr;
        EXPECT_NE(view, nullptr) << "the program's start-up gave up";
        if (view) {
            // The one member the harness leaves out on purpose.
            EXPECT_NE(view->m_pTimer, nullptr);
            started.state = Describe(*view);
            started.boxes = headless->MessageBoxes();
            std::vector<plat::PaletteEntry> palette;
            started.shownBeforeTick = plat::Video().GetPresentedFrame(&started.pixelsBeforeTick, &palette);
            started.conversionHits = ConversionHits();
            {
                CSound sound;
                sound.Load("041.wav");
            }
            started.conversionHitsAfterLoad = ConversionHits();
            view->SendMessage(WM_GAME_TICK);
            started.state.push_back("rand " + std::to_string(GameRand()));
            TakeFrame(&started);
        }
        theApp.ExitInstance();
        theApp.m_pConfig = nullptr;
    }
    AfxGetResources().Clear();
    ReleaseSoundDevice();
    plat::Reset();
    return started;
}

// The same through the harness, with one tick of nothing pressed.
Started StartHarness(bool dataFiles, bool* usedDataFiles = nullptr) {
    Started started;
    GameOptions options;
    options.dataFiles = dataFiles;
    options.seed = kSeed;
    GameHarness game(options);
    if (usedDataFiles) *usedDataFiles = game.UsesDataFiles();
    EXPECT_EQ(game.view->m_pTimer, nullptr);
    started.state = Describe(*game.view);
    started.boxes = game.headless->MessageBoxes();
    game.Tick();
    started.state.push_back("rand " + std::to_string(GameRand()));
    TakeFrame(&started);
    return started;
}

// The lines of `state` that do not start with `prefix`.
std::vector<std::string> Without(const std::vector<std::string>& state, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : state)
        if (line.rfind(prefix, 0) != 0) out.push_back(line);
    return out;
}

TEST(StartupPath, TheHarnessBuildsTheGameTheProgramStarts) {
    const Started program = StartProgram();
    ASSERT_FALSE(program.state.empty());
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front();

    bool usedDataFiles = false;
    const Started harness = StartHarness(true, &usedDataFiles);
    ASSERT_TRUE(usedDataFiles) << "no generated pictures and sounds in " PEXA_TEST_DATA_DIR;
    EXPECT_TRUE(harness.boxes.empty()) << harness.boxes.front();

    EXPECT_EQ(harness.state, program.state);
    ASSERT_EQ(harness.pixels.size(), 640u * 480u);
    EXPECT_TRUE(harness.pixels == program.pixels) << "the first frames differ";
    ASSERT_EQ(harness.palette.size(), program.palette.size());
    for (size_t i = 0; i < harness.palette.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(harness.palette[i].red, program.palette[i].red);
        EXPECT_EQ(harness.palette[i].green, program.palette[i].green);
        EXPECT_EQ(harness.palette[i].blue, program.palette[i].blue);
    }
}

// The start-up shows the title at once, the very frame the first tick
// shows, and has the one-shot sounds converted: the first load of one in a
// tick finds its samples made.
TEST(StartupPath, TheTitleIsShownAndTheSoundsReadBeforeTheFirstTick) {
    const Started program = StartProgram();
    ASSERT_TRUE(program.shownBeforeTick);
    ASSERT_EQ(program.pixels.size(), 640u * 480u);
    EXPECT_TRUE(program.pixelsBeforeTick == program.pixels) << "the start-up showed another frame";
    EXPECT_EQ(program.conversionHitsAfterLoad, program.conversionHits + 1);
}

// The solid-colour pictures stand in for the files through the view's own
// table: same names, sizes, ids and keys, so the same state but for the
// silent sounds; the first frame is the title picture's one colour.
TEST(StartupPath, SolidPicturesGiveTheProgramsStateButForTheSounds) {
    const Started program = StartProgram();
    ASSERT_FALSE(program.state.empty());
    const Started harness = StartHarness(false);
    EXPECT_TRUE(harness.boxes.empty()) << harness.boxes.front();
    EXPECT_EQ(Without(harness.state, "sound."), Without(program.state, "sound."));
    ASSERT_EQ(harness.pixels.size(), 640u * 480u);
    EXPECT_EQ(std::count(harness.pixels.begin(), harness.pixels.end(), PictureColor(1)), 640 * 480);
}

}  // namespace
