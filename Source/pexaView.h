// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game view: owns every piece of game state and runs one tick per
// WM_GAME_TICK message. Its operations are spread over several files:
//   pexaView.cpp         construction, start-up, destruction, asset tables
//   pexaViewTick.cpp     the tick, the frame and the game-over state
//   pexaViewControl.cpp  keys, mouse, loading and the quit operation
//   pexaViewHits.cpp     shots, bombs, rams, enemy shots and pickups
//   pexaViewPasses.cpp   the per-frame passes and the side panel
//   pexaViewStage.cpp    the stage schedule and the enemy pass
#pragma once

#include <memory>

#include "GameRules.h"
#include "config/RunConfig.h"
#include "objects/Player.h"
#include "framework/framework.h"
#include "sound/CSound.h"

class CKeyboard;
class CDD;
class CDrawObserver;
class CBmpImage;
class CMMTimer;
class CEnemy;
class CEnemyShot;
class CEnemyBlast;
class CPlayerBlast;
class CSplinter;
class CItem;
class CBombFire;

constexpr int kEnemySlots = 50;
constexpr int kShotSlots = 50;
constexpr int kPlayerBlastSlots = 5;
constexpr int kSplinterSlots = 50;
constexpr int kItemSlots = 50;
constexpr int kFireSlots = 5;
constexpr int kWeapon0SoundSlots = 6;
constexpr int kWeapon2SoundSlots = 30;
constexpr int kBombSoundSlots = 3;
constexpr int kNoEnemy = 999;  // "none": no ramming enemy, no item to drop

// Where a play frame goes: the playfield between the side panels (columns
// [kPlayfieldLeft, kPlayfieldRight), all rows), and the GAME OVER picture.
constexpr int kPlayfieldLeft = 48;
constexpr int kPlayfieldRight = 448;
constexpr int kGameOverX = 48;
constexpr int kGameOverY = 200;
constexpr int kGameOverHeight = 64;

class CPexaView : public CView {
public:
    CPexaView();
    ~CPexaView() override;

    // CView
    // The start-up: OpenDevices, LoadPictures, SetStartState, the one-shot
    // sounds read ahead, the title picture flipped, StartTimer and the seed
    // of the random generator, in that order, once.
    void OnInitialUpdate() override;
    void OnDraw() override;
    BOOL PreCreateWindow() override;

    // One row of the picture table.
    struct Picture {
        const char* file;
        int CPexaView::*member;  // the view member that gets the picture's id
        bool keyed;              // colour key 0: palette index 0 is transparent
        // The size of the game's own picture, whose cells the drawing code
        // cuts; what is drawn has the size of the file read.
        int width;
        int height;
    };
    static constexpr int kPictureCount = 18;
    // The pictures in load order: their ids are their positions (0 to 17).
    static const Picture kPictures[kPictureCount];

    // Takes what the game needs of the run's configuration: the seed, the
    // rules and whether to open a sound device. Before the start-up.
    void SetRunConfig(const RunConfig& config);

    // The steps of the start-up. Each failure shows its message box and the
    // start-up goes on, except where said.
    //
    // The keyboard, the display object, the mouse, the sound device with the
    // two resident sounds, and the display mode, all for hWnd (the main frame
    // window). Without the display mode the game cannot be played: after the
    // messages it throws CUserException.
    void OpenDevices(HWND hWnd);
    // Every picture of the table under the display's next ids, with its
    // colour key, then the display palette from back.bmp. A picture file that
    // cannot be opened throws CFileException. Once a picture got no surface,
    // the start-up fails after the rest: its later problems go to standard
    // error only (AfxHoldMessageBoxes).
    void LoadPictures();
    // The first use of the bomb flame's pictures, out of sight.
    void WarmPictures();
    // Makes one picture of the table as picture nId of the display: reads its
    // file. FALSE when it could not be made (LoadPictures shows the message).
    virtual BOOL LoadPicture(int nId, const Picture& row);
    // The start values: the frame period, the background's height and
    // window, the fixed rectangles, every slot table empty, the title screen.
    void SetStartState();
    // The frame timer: every m_nFramePeriod milliseconds a WM_GAME_TICK to
    // this view's own window.
    void StartTimer();

    // The tick and the frame.
    LRESULT OnGameTick(WPARAM wParam, LPARAM lParam);
    void GameFrame();
    void SetGameOver();
    // A new game (the restart rule): the state of a fresh start.
    void Restart();

    // Player control.
    void TitleKeys();
    void PlayKeys();
    HRESULT ReadMouse();
    void Quit();
    void LoadGun();

    // Hits, damage and pickups.
    void Fire();
    void KillEnemy(int k);
    int FindRammingEnemy();
    int CheckShotHit();
    void PickUpItems();

    // Per-frame passes.
    void DrawBack();
    void AgeSounds();
    void UpdateBlasts();
    void UpdateItems();
    void UpdateShots();
    void UpdateFire();
    void DrawPlayer();
    void UpdateSplinters();
    void DrawPanel();

    // Stage script.
    void RunStageScript();

    // Starts a one-shot sound: a new CSound loaded from strFile (heard by
    // m_pSoundObserver), played once,
    // marked playing, stored in the first empty slot of table[0..nSlots).
    // With no free slot nothing is made or played.
    void PlayOneShot(CSound** table, int nSlots, const char* strFile);
    // The same into one named slot, replacing (destroying) what it held.
    void PlayOneShotInto(CSound** slot, const char* strFile);

    // Destroys every object held in the slot tables (sound tables and the
    // three single weapon-1 sounds included) and leaves them empty.
    void EmptyTables();
    // Whether a key is down in this tick's snapshot; nothing is down without
    // a keyboard.
    BOOL IsKeyDown(int nKey) const;
    // Blits onto the back buffer; does nothing without a display.
    void Draw(int nId, int x, int y, const RECT& rc);

    // True once OpenDevices has run: the view owns the sound device, and a
    // second initial update does nothing.
    BOOL m_bStarted = FALSE;

    // Of the run's configuration (SetRunConfig): the random generator's seed
    // at the start and at a restart, the optional rules, and no sound device.
    uint32_t m_nSeed = 0;
    GameRules m_rules;
    BOOL m_bNoSound = FALSE;
    // Hears of every sound the game plays (the run's trace); null for none.
    // Set before the start-up.
    CSoundObserver* m_pSoundObserver = nullptr;
    // Hears of what each frame draws (the marks over the presented frame);
    // null for none. Set before the start-up; given to the display.
    CDrawObserver* m_pDrawObserver = nullptr;
    // A replay is being watched: the quit empties the tables but leaves the
    // timer and the window to the viewer, which stays on the last frame.
    BOOL m_bWatched = FALSE;
    // The quit ran while watched (the viewer ends the replay there).
    BOOL m_bQuitWatched = FALSE;

    CKeyboard* m_pKeyboard;
    std::unique_ptr<plat::InputSystem> m_pMouseInput;
    std::unique_ptr<plat::InputDevice> m_pMouse;
    int m_nFramePeriod;
    BOOL m_bTitle;
    BOOL m_bGameOver;
    CMMTimer* m_pTimer;
    int m_nFrame;
    CDD* m_pCDD;
    CSound m_sndBgm;
    CSound* m_sndEnemyBomb[kEnemySlots];
    CSound m_sndPlayerBomb;
    CSound* m_sndFire0[kWeapon0SoundSlots];
    CSound* m_sndHit0[kWeapon0SoundSlots];
    CSound* m_sndReload0[kWeapon0SoundSlots];
    CSound* m_sndFire1;
    CSound* m_sndHit1;
    CSound* m_sndReload1;
    CSound* m_sndFire2[kWeapon2SoundSlots];
    CSound* m_sndHit2[kWeapon2SoundSlots];
    CSound* m_sndReload2[kWeapon2SoundSlots];
    CSound* m_sndBomb[kBombSoundSlots];
    CPlayer m_player;
    RECT m_rcGun[4];
    CEnemy* m_enemy[kEnemySlots];
    CEnemyBlast* m_enemyBlast[kEnemySlots];
    CPlayerBlast* m_playerBlast[kPlayerBlastSlots];
    CSplinter* m_splinter[kSplinterSlots];
    CItem* m_item[kItemSlots];
    CEnemyShot* m_shot[kShotSlots];
    CBombFire* m_fire[kFireSlots];
    int m_imgOpen;
    int m_imgBack;
    int m_imgLeftP;
    int m_imgRightP;
    int m_imgChara;
    int m_imgTarget;
    int m_imgGun;
    int m_imgEnemy;
    int m_imgPokbalE;
    int m_imgPokbalP;
    int m_imgSplint;
    int m_imgInmag;
    int m_imgItem;
    int m_imgMissile;
    int m_imgLife;
    int m_imgOver;
    int m_imgNumber;
    int m_imgFire;
    int m_nMoveStep;
    BOOL m_bBlink;
    int m_nBlinkCount;
    int m_nBackHeight;
    RECT m_rcOpen;
    RECT m_rcBack;
    RECT m_rcLeftP;
    RECT m_rcRightP;
    RECT m_rcLife;
    RECT m_rcOver;
    RECT m_rcNumber;

private:
    void CreateMouse(HWND hWnd);
    // The picture of back.bmp; null when it was not loaded.
    CBmpImage* BackImage() const;

    DECLARE_MESSAGE_MAP()
};
