// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's resources: string table, menus, accelerator tables and dialog
// templates, read from the text files of the resource folder, and the folder
// search that finds them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/wintypes.h"

// Resources: string table, menus, accelerator tables and dialog templates,
// read from the text files of the resource folder (strings.txt, menus.txt,
// accelerators.txt, dialogs.txt).

struct CMenuItem {
    std::string text;          // "&" marks the mnemonic, "\t" starts the shortcut
    UINT nID = 0;              // 0 for a separator or a popup
    bool bSeparator = false;
    bool bGrayed = false;
    std::vector<CMenuItem> children;  // a popup's items
};
struct CMenu {
    std::vector<CMenuItem> items;  // the top-level popups
    // The item with this command id, or null.
    const CMenuItem* FindCommand(UINT nID) const;
};

// One accelerator: the key code of the key table with its modifiers.
struct ACCEL {
    UINT nKey = 0;
    LPARAM mods = 0;  // plat::kModShift | kModCtrl | kModAlt
    UINT nCmd = 0;
};

struct CDialogItem {
    std::string kind;  // "ICON", "LTEXT", "DEFPUSHBUTTON" ...
    std::string text;  // the text, or the icon's resource id
    int nID = -1;
    int x = 0, y = 0, cx = 0, cy = 0;
};
struct CDialogTemplate {
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string fontName;
    int nFontSize = 0;
    std::string style;
    std::vector<CDialogItem> items;
};

class CResources {
public:
    // Reads every resource file of dir; false with a reason on the first bad
    // file: one that is not a regular file, is larger than 1 MiB or does not
    // parse. Missing files leave their tables empty.
    bool LoadFolder(const std::string& dir, std::string* error);
    // Parsers for one file's text (tests use them directly).
    bool ParseStrings(const std::string& text, std::string* error);
    bool ParseMenus(const std::string& text, std::string* error);
    bool ParseAccelerators(const std::string& text, std::string* error);
    bool ParseDialogs(const std::string& text, std::string* error);

    // The string, or "" when the table has none.
    std::string LoadString(UINT nID) const;
    const CMenu* FindMenu(UINT nID) const;
    const std::vector<ACCEL>* FindAccelerators(UINT nID) const;
    const CDialogTemplate* FindDialog(UINT nID) const;
    void Clear();

    std::map<UINT, std::string> m_strings;
    std::map<UINT, CMenu> m_menus;
    std::map<UINT, std::vector<ACCEL>> m_accels;
    std::map<UINT, CDialogTemplate> m_dialogs;
    std::string m_strFolder;  // where they were read from
};

// The program's resources (loaded by the application before InitInstance).
CResources& AfxGetResources();
// The folder holding the resource files: PEXA_RESOURCES when set, else the
// installed folder seen from the program's (PEXA_DATADIR_FROM_BINDIR, then
// resources), else the build tree's beside the program, else the configured
// installed folder, else "resources" of the working folder.
std::string AfxFindResourceFolder();
// The folder of the running program; "" when it cannot be told.
std::string AfxExecutableDir();

// Key code (of the key table) for a key name used in accelerator tables
// ("N", "F6", "Backspace", "Insert" ...); 0 when unknown.
UINT AfxKeyFromName(const std::string& name);

