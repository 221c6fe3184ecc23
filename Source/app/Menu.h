// The options menu (F10), over the game like the pause: pages of settings
// the player changes with the keys, each change applied at once where it can
// be and handed to a save hook. The model knows no window: it turns keys
// into pages, items and values, and its lines are what the platform's
// overlay draws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/Settings.h"

// What the About page tells.
struct MenuInfo {
    std::string version;
    std::string settingsFile;   // the settings file in use
    std::string screenshotDir;  // where F12 writes
};

class CMenu {
public:
    enum class Page { kMain, kDisplay, kSound, kControls, kGame, kAbout };

    // Saves one changed value ("sound", "volume", "70"); returns why it could
    // not, or "" when it did.
    using SaveHook =
        std::function<std::string(const std::string& section, const std::string& key, const std::string& value)>;

    CMenu(PexaSettings settings, MenuInfo info);
    // Its items refer to it.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Where a change goes (each may be left empty): saved, then applied.
    SaveHook save;
    std::function<void(bool fullscreen)> setFullscreen;
    std::function<void(int volume, int music, int effects, bool mute)> setVolumes;
    std::function<void(bool pause)> setPauseOnFocusLoss;
    // The mouse settings changed (sensitivity, buttons, wheel).
    std::function<void(const PexaSettings&)> setControls;

    void Open();
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // A key pressed while the menu is open (the key code): the arrows or W
    // and S move, Enter opens or changes, Left and Right change a value, Esc
    // goes back a page and closes the menu from the first. Every key is the
    // menu's while it is open.
    void OnKey(uint8_t code);

    Page CurrentPage() const { return m_page; }
    int Selected() const { return m_nSelected; }
    // The page's lines: its title first, then one per item ("label\tvalue").
    std::vector<std::string> Lines() const;
    // The line of the selected item in Lines().
    int SelectedLine() const { return m_nSelected + 1; }
    // Why the last change could not be saved; "" when it was.
    const std::string& SaveError() const { return m_strError; }
    const PexaSettings& Settings() const { return m_settings; }
    // The sound as it is now (the volume keys change it outside the menu).
    void SetSound(int volume, int music, int effects, bool mute);

    // Called after every change of what Lines() shows.
    std::function<void()> changed;

private:
    struct Item {
        std::string label;
        std::function<std::string()> value;  // empty: none shown
        std::function<void(int step)> change;  // step -1 or +1 (Enter: +1); empty: none
        Page target = Page::kMain;             // a link to a page when not kMain
        bool back = false;                     // back to the game
    };

    static constexpr int kPageCount = 6;
    void AddItems();
    const std::vector<Item>& Items() const { return m_items[int(m_page)]; }
    void Move(int step);
    void Go(Page page);
    void Changed(const char* section, const char* key);
    void Notify();

    PexaSettings m_settings;
    MenuInfo m_info;
    bool m_bOpen = false;
    Page m_page = Page::kMain;
    int m_nSelected = 0;
    int m_nMainSelected = 0;  // where the first page was left
    std::string m_strError;
    std::vector<Item> m_items[kPageCount];
};
