// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu (F10, the pad's guide button), over the game like the
// pause: pages of settings the player changes with the keys, the pad or the
// mouse. Every change is made through the settings table (the same one that
// reads and writes the file), applied at once where it can be and handed to
// the save hook; a failed save is shown while the change holds. The model
// knows no window: it turns keys, pad buttons and pointer lines into pages,
// items and values, and its lines are what the platform's overlay draws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/Settings.h"

// What the About page tells.
struct MenuInfo {
    std::string version;
    std::string settingsFile;   // the settings file in use ("" for none)
    std::string screenshotDir;  // where F12 writes
    std::string replaysDir;     // the replays folder ("" for none)
    std::string bestRunsFile;   // the best runs' table ("" for none)
    std::string currentReplay;  // the replay this run records into ("" for none)
};

class COptionsMenu {
public:
    // kReplay: one replay of the Replays page, with what can be done to it.
    enum class Page { kMain, kDisplay, kSound, kControls, kGame, kAccess, kReplays, kAbout, kReplay, kCount };
    // At most this many items show at once; a longer page scrolls.
    static constexpr int kVisibleItems = 16;

    COptionsMenu(PexaSettings settings, MenuInfo info);
    COptionsMenu(const COptionsMenu&) = delete;
    COptionsMenu& operator=(const COptionsMenu&) = delete;

    // Where a change goes (each may be left empty). save: the setting's new
    // value as the file writes it; returns why it could not be saved, or ""
    // when it was. apply: the setting has its new value in settings, for
    // the program to use at once (the optional rules only at the next
    // start). sample: a sound level changed (music: the music's).
    std::function<std::string(const std::string& section, const std::string& key, const std::string& value)> save;
    std::function<void(const std::string& section, const std::string& key, const PexaSettings& settings)> apply;
    std::function<void(bool music)> sample;
    // Watch on the Replays page (the menu closes first); left empty, the
    // viewer's WatchReplay is called.
    std::function<void(const std::string& path, long startTick)> watch;

    void Open();
    void Close();
    bool IsOpen() const { return m_bOpen; }
    // Waiting for a key or a pad button to bind.
    bool Capturing() const { return m_capture != Capture::kNone; }

    // A key pressed while open (the key code, no modifiers): the arrows or W
    // and S move, Enter (or Space) opens or changes, Left and Right (A, D)
    // change a value, Page Up and Page Down, Home and End move further, Esc
    // (or Backspace) goes back a page and closes the menu from the first.
    // While waiting for a key, the key is bound (Esc cancels). Every key is
    // the menu's while it is open.
    void OnKey(uint8_t code);
    // A pad's button (SDL's numbering): the d-pad moves and changes, A is
    // Enter, B and Back are Esc; while waiting for a pad button, it is bound.
    void OnPadButton(int button);
    // The pointer over line `line` of Lines() (-1: none): it selects the
    // item there. A click there: the title goes back, a link opens, a value
    // changes (the right button the other way).
    void OnPointerMove(int line);
    void OnPointerClick(int line, bool right);
    // Wheel notches, positive away from the user: the selection moves.
    void OnWheel(int notches);

    Page CurrentPage() const { return m_page; }
    // The page's lines: its title first, then one per item shown
    // ("label\tvalue").
    std::vector<std::string> Lines() const;
    // The selected item's line in Lines().
    int SelectedLine() const;
    // What goes under the lines: the prompt while waiting for a key, what
    // the last change said (a failed save, a key used elsewhere), else the
    // page's own word.
    std::string Note() const;
    // The label and value of the selected item.
    std::string SelectedLabel() const;
    std::string SelectedValue() const;

    const PexaSettings& Settings() const { return m_settings; }
    // A value changed outside the menu (the volume keys, Alt+Enter): shown
    // from now on, neither saved nor applied here.
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    // The page's items as "label\tvalue" lines, all of them (tests).
    std::vector<std::string> PageItems(Page page) const;
    // Moves to a page, its first item selected.
    void Go(Page page);

private:
    // kReplay: a replay or a best game of the Replays page (opens it);
    // kAction: Watch, Keep or Delete on its page.
    enum class Kind { kLink, kHeading, kSetting, kKeys, kPad, kReset, kBack, kInfo, kReplay, kAction };
    enum class Action { kWatch, kKeep, kDelete };
    // A line of the Replays page: a replay of the folder or a best game.
    struct ReplayEntry {
        std::string path;
        std::string name;
        long startTick = 1;
        bool gone = false;  // a best game whose replay is no longer there
        bool kept = false;
        std::vector<std::pair<std::string, std::string>> facts;  // label, value for its page
    };
    enum class Capture { kNone, kKey, kPad };
    struct Item {
        Kind kind = Kind::kInfo;
        std::string label;
        Page target = Page::kMain;  // kLink
        std::string section;        // kSetting, kKeys, kPad
        std::string key;
        double step = 1;            // kSetting: a number's step
        bool rule = false;          // an optional rule: taken at the next start
        std::string text;           // kInfo, kReplay: the value shown
        int entry = -1;             // kReplay: its index in m_replayEntries
        Action action = Action::kWatch;  // kAction
    };

    void AddItems();
    const std::vector<Item>& Items() const { return m_items[int(m_page)]; }
    const Item* Selected() const;
    bool Selectable(const Item& item) const { return item.kind != Kind::kHeading && item.kind != Kind::kInfo; }
    std::string ValueText(const Item& item) const;
    void Move(int step);
    void MoveTo(int index);
    void Scroll();
    void Activate(int direction);
    void Back();
    void Step(const Item& item, int direction);
    // Sets a setting through the table, then applies and saves it.
    bool Change(const std::string& section, const std::string& key, const std::string& value);
    void BindKey(uint8_t code);
    void BindPadButton(int button);
    void ResetControls();
    int FirstSelectable(Page page) const;
    // The Replays page read again from the folder and the best runs.
    void RefreshReplays();
    void OpenReplay(int entry);
    void DoReplayAction(Action action);
    // Escape on the Replays pages: a delete waiting to be confirmed is
    // called off; true when that was all.
    bool CancelReplayAction();

    PexaSettings m_settings;
    MenuInfo m_info;
    bool m_bOpen = false;
    Page m_page = Page::kMain;
    int m_nSelected = 0;  // item index on the page
    int m_nFirst = 0;     // the first item shown
    int m_nMainSelected = 0;
    Capture m_capture = Capture::kNone;
    std::string m_strNote;  // what the last change said
    std::vector<Item> m_items[int(Page::kCount)];
    std::vector<ReplayEntry> m_replayEntries;
    int m_nReplay = -1;         // the entry Page::kReplay shows
    int m_nReplayLine = 0;      // its item on the Replays page
    int m_nConfirmDelete = -1;  // the Delete item waiting for a second Enter
};
