// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Readers of the resource files: a tokenizer, one parser per file, the folder
// search and the key names of accelerator tables.
#include "framework/resources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unordered_map>

#include "framework/RegularFile.h"
#include "input/KeyTable.h"
#include "platform/platform.h"

namespace {

// Splits one line into words and "quoted strings" (with \n \t \" \\ escapes).
bool Tokenize(const std::string& line, std::vector<std::string>* out, std::string* error) {
    // Starts empty on every call, so a caller may reuse one vector; a blank line leaves it empty
    // and still returns true.
    out->clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // The carriage return counts as a blank, so files with CRLF line ends read the same as
        // those with LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # starts a comment only as the first thing on a line. After a token it is ordinary
        // text: 5 #x gives the tokens 5 and #x.
        if (c == '#' && out->empty()) return true;  // a comment line
        std::string token;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash that is the last character of the line has nothing to escape. It is
                // added as text, the loop ends without a closing quote, and the line fails as
                // unterminated.
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    switch (e) {
                        case 'n': token += '\n'; break;
                        case 't': token += '\t'; break;
                        case '"': token += '"'; break;
                        case '\\': token += '\\'; break;
                        default:
                            *error = std::string("unknown escape \\") + e;
                            return false;
                    }
                    continue;
                }
                token += d;
            }
            if (!closed) {
                *error = "unterminated string";
                return false;
            }
            // The mark cannot be confused with a bare word, since a token that begins with a quote
            // always takes this branch. It keeps "END" in quotes from matching the keyword END,
            // and keeps an empty string from becoming an empty token.
            out->push_back("\"" + token);  // marks a string token
            continue;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            token += line[i++];
        out->push_back(token);
    }
    return true;
}

// Tests the mark Tokenize puts in front of quoted tokens; StringValue strips it and must only be
// given a token that passes this test.
bool IsString(const std::string& t) { return !t.empty() && t[0] == '"'; }
std::string StringValue(const std::string& t) { return t.substr(1); }

// Accepts a whole decimal token within lo to hi, both included, and leaves *out untouched on
// failure. A quoted number such as "12" is refused because of its mark.
bool ParseInt(const std::string& t, long lo, long hi, long* out) {
    if (t.empty() || IsString(t)) return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and never resets it, so a stale value would
    // reject a good number.
    errno = 0;
    long v = std::strtol(t.c_str(), &end, 10);
    // *end is the first character not converted: 12x stops at x and a lone minus sign converts
    // nothing, so both are refused.
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Runs fn(tokens, lineNo) for each non-empty line; stops at the first error.
template <typename Fn>
bool ForEachLine(const std::string& text, std::string* error, Fn fn) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    std::vector<std::string> tokens;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in an error matches what an
        // editor shows.
        ++lineNo;
        std::string why;
        if (!Tokenize(line, &tokens, &why)) {
            *error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        // Because empty lines stop here, the parsers' callbacks can read t[0] without checking the
        // size.
        if (tokens.empty()) continue;
        if (!fn(tokens, &why)) {
            *error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
    }
    return true;
}

// The resource files are a few kilobytes; anything past this is not one.
constexpr size_t kMaxResourceFileBytes = size_t{1} << 20;

// Missing and refused are kept apart because LoadFolder skips a file that is not there but fails
// on one that is there and cannot be read.
enum class ReadResult { kRead, kMissing, kRefused };

// Reads a resource file whole. Only a regular file of at most
// kMaxResourceFileBytes is read, and the open never waits (a named pipe, a
// device): anything else is refused with its reason in *why.
ReadResult ReadFile(const std::string& path, std::string* out, std::string* why) {
    OpenFailure failure;
    struct stat st {};
    const int fd = OpenRegularFile(path, why, &failure, &st);
    if (fd < 0) return failure == OpenFailure::kMissing ? ReadResult::kMissing : ReadResult::kRefused;
    const std::string tooLarge = "larger than " + std::to_string(kMaxResourceFileBytes >> 20) + " MiB";
    // After the open succeeds, each return must close fd; the failing ones go through here. The
    // reason is passed as a finished string, so strerror(errno) is evaluated before close can
    // change errno.
    auto refuse = [&](std::string text) {
        ::close(fd);
        *why = std::move(text);
        return ReadResult::kRefused;
    };
    if (uint64_t(st.st_size) > kMaxResourceFileBytes) return refuse(tooLarge);
    // Room for one byte past the length tells a file that grew; it may grow
    // up to the cap, and one byte past the cap refuses it.
    out->assign(size_t(st.st_size) + 1, '\0');
    size_t got = 0;
    for (;;) {
        // The buffer is full, so the file is longer than its size at opening. Growing here also
        // keeps the read length above zero: a read of zero bytes returns 0 and would pass for the
        // end of the file.
        if (got == out->size()) {
            if (got > kMaxResourceFileBytes) return refuse(tooLarge);
            out->resize(kMaxResourceFileBytes + 1);
        }
        // A 100-byte file gets a 101-byte buffer: the first read typically brings 100 bytes, and
        // the next has room for one more and returns 0, which ends the loop without a resize.
        const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(std::strerror(errno));
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    // Cuts off the unused zero bytes, at least one of them; an empty file ends up as an empty
    // string.
    out->resize(got);
    return ReadResult::kRead;
}

}  // namespace

// Walks the menu tree with a stack of lists instead of recursion. The result points into this
// menu's items, so it lasts only as long as they stay unchanged.
const CMenuItem* CMenu::FindCommand(UINT nID) const {
    std::vector<const std::vector<CMenuItem>*> stack{&items};
    while (!stack.empty()) {
        const auto* list = stack.back();
        stack.pop_back();
        // A list is searched to its end before any of its popups, so with duplicate ids an item in
        // the outer list wins. Of several popups the last one pushed is searched first.
        for (const CMenuItem& item : *list) {
            // An entry with children is a popup, not a command, so its own nID is not compared.
            if (!item.bSeparator && item.children.empty() && item.nID == nID) return &item;
            if (!item.children.empty()) stack.push_back(&item.children);
        }
    }
    return nullptr;
}

CResources& AfxGetResources() {
    // Built on the first call and shared by all callers from then on.
    static CResources resources;
    return resources;
}

// Destroys the menus, tables and dialogs that the Find methods return pointers to, so no such
// pointer may be used after this or after LoadFolder, which calls it first.
void CResources::Clear() {
    m_strings.clear();
    m_menus.clear();
    m_accels.clear();
    m_dialogs.clear();
    m_strFolder.clear();
}

std::string CResources::LoadString(UINT nID) const {
    auto it = m_strings.find(nID);
    // An unknown id and an entry whose text is empty both give an empty string; a caller cannot
    // tell them apart.
    return it == m_strings.end() ? std::string() : it->second;
}
const CMenu* CResources::FindMenu(UINT nID) const {
    auto it = m_menus.find(nID);
    return it == m_menus.end() ? nullptr : &it->second;
}
const std::vector<ACCEL>* CResources::FindAccelerators(UINT nID) const {
    auto it = m_accels.find(nID);
    return it == m_accels.end() ? nullptr : &it->second;
}
const CDialogTemplate* CResources::FindDialog(UINT nID) const {
    auto it = m_dialogs.find(nID);
    return it == m_dialogs.end() ? nullptr : &it->second;
}

// strings.txt: ID "text"
bool CResources::ParseStrings(const std::string& text, std::string* error) {
    return ForEachLine(text, error, [&](const std::vector<std::string>& t, std::string* why) {
        long id = 0;
        if (t.size() != 2 || !ParseInt(t[0], 0, 65535, &id) || !IsString(t[1])) {
            *why = "expected: ID \"text\"";
            return false;
        }
        // An id given twice keeps the later text.
        m_strings[UINT(id)] = StringValue(t[1]);
        return true;
    });
}

// menus.txt: MENU ID, then POPUP "text" ... END, MENUITEM "text" ID [GRAYED],
// MENUITEM SEPARATOR, and END for the menu.
bool CResources::ParseMenus(const std::string& text, std::string* error) {
    // Also serves as the parser's state: empty means outside any menu. Only the innermost list
    // grows while it is open, so the outer lists do not move their elements and the pointers held
    // here stay valid.
    std::vector<std::vector<CMenuItem>*> open;  // innermost last
    UINT menuId = 0;
    bool ok = ForEachLine(text, error, [&](const std::vector<std::string>& t, std::string* why) {
        long id = 0;
        if (t[0] == "MENU") {
            if (!open.empty() || t.size() != 2 || !ParseInt(t[1], 0, 65535, &id)) {
                *why = "expected: MENU ID, outside any menu";
                return false;
            }
            menuId = UINT(id);
            // A menu id defined again replaces the earlier menu instead of adding to it.
            m_menus[menuId] = CMenu{};
            open.push_back(&m_menus[menuId].items);
            return true;
        }
        if (open.empty()) {
            *why = "expected MENU";
            return false;
        }
        if (t[0] == "END" && t.size() == 1) {
            // END closes the innermost list, whether popup or menu. For MENU, POPUP, MENUITEM,
            // END, END the depth after each line is 1, 2, 2, 1, 0.
            open.pop_back();
            return true;
        }
        if (t[0] == "POPUP" && t.size() == 2 && IsString(t[1])) {
            CMenuItem popup;
            popup.text = StringValue(t[1]);
            // The popup goes into its parent first and the pointer is taken to the stored copy;
            // items added to the local variable would be lost.
            open.back()->push_back(popup);
            open.push_back(&open.back()->back().children);
            return true;
        }
        if (t[0] == "MENUITEM" && t.size() == 2 && t[1] == "SEPARATOR") {
            CMenuItem sep;
            sep.bSeparator = true;
            open.back()->push_back(sep);
            return true;
        }
        // Command ids start at 1 here, while menu ids may be 0.
        if (t[0] == "MENUITEM" && (t.size() == 3 || (t.size() == 4 && t[3] == "GRAYED")) &&
            IsString(t[1]) && ParseInt(t[2], 1, 65535, &id)) {
            CMenuItem item;
            item.text = StringValue(t[1]);
            item.nID = UINT(id);
            item.bGrayed = t.size() == 4;
            open.back()->push_back(item);
            return true;
        }
        *why = "expected POPUP \"text\", MENUITEM \"text\" ID [GRAYED], MENUITEM SEPARATOR or END";
        return false;
    });
    // A missing END shows only once all lines are read, so this error names the menu last opened
    // instead of a line. When ok is false, ForEachLine has already set the error.
    if (ok && !open.empty()) {
        *error = "menu " + std::to_string(menuId) + " has no END";
        return false;
    }
    return ok;
}

// accelerators.txt: ACCELERATORS ID, then lines KEY ID with KEY like
// Ctrl+N or Shift+F6, then END.
bool CResources::ParseAccelerators(const std::string& text, std::string* error) {
    // Null means outside any table, so this pointer also tells which lines are allowed next.
    std::vector<ACCEL>* table = nullptr;
    bool ok = ForEachLine(text, error, [&](const std::vector<std::string>& t, std::string* why) {
        long id = 0;
        if (t[0] == "ACCELERATORS") {
            if (table || t.size() != 2 || !ParseInt(t[1], 0, 65535, &id)) {
                *why = "expected: ACCELERATORS ID, outside any table";
                return false;
            }
            table = &m_accels[UINT(id)];
            // A table id that was already defined starts over, so the later table replaces the
            // earlier one.
            table->clear();
            return true;
        }
        if (!table) {
            *why = "expected ACCELERATORS";
            return false;
        }
        if (t[0] == "END" && t.size() == 1) {
            table = nullptr;
            return true;
        }
        if (t.size() != 2 || !ParseInt(t[1], 1, 65535, &id)) {
            *why = "expected: KEY ID";
            return false;
        }
        ACCEL a;
        a.nCmd = UINT(id);
        std::string key = t[0];
        // Peels modifiers off the front until only the key name is left: Ctrl+Shift+F6 becomes
        // Shift+F6, then F6. Their order does not matter and a repeated one changes nothing, but
        // the spelling must match exactly.
        for (;;) {
            size_t plus = key.find('+');
            // A plus at the very end is the key itself, not a separator: Ctrl++ loses Ctrl+ and
            // leaves +, which stops the loop.
            if (plus == std::string::npos || plus + 1 == key.size()) break;
            std::string mod = key.substr(0, plus);
            if (mod == "Ctrl")
                a.mods |= plat::kModCtrl;
            else if (mod == "Alt")
                a.mods |= plat::kModAlt;
            else if (mod == "Shift")
                a.mods |= plat::kModShift;
            else {
                *why = "unknown modifier " + mod;
                return false;
            }
            key = key.substr(plus + 1);
        }
        // A code of zero is taken to mean that the name is not known.
        a.nKey = AfxKeyFromName(key);
        if (!a.nKey) {
            *why = "unknown key " + key;
            return false;
        }
        table->push_back(a);
        return true;
    });
    if (ok && table) {
        *error = "accelerator table has no END";
        return false;
    }
    return ok;
}

// dialogs.txt: DIALOG ID X Y CX CY, then STYLE "...", CAPTION "...",
// FONT SIZE "name", controls KIND "text"|ID ID X Y CX CY, then END.
bool CResources::ParseDialogs(const std::string& text, std::string* error) {
    // Set from DIALOG to END and null in between, as the table pointer is in ParseAccelerators.
    CDialogTemplate* dlg = nullptr;
    bool ok = ForEachLine(text, error, [&](const std::vector<std::string>& t, std::string* why) {
        // Holds the id in v[0] and then x, y, cx and cy in v[1] to v[4], both for the dialog and
        // for a control.
        long v[6] = {};
        if (t[0] == "DIALOG") {
            if (dlg || t.size() != 6 || !ParseInt(t[1], 0, 65535, &v[0])) {
                *why = "expected: DIALOG ID X Y CX CY, outside any dialog";
                return false;
            }
            for (int i = 1; i < 5; ++i)
                if (!ParseInt(t[size_t(i) + 1], -32768, 32767, &v[i])) {
                    *why = "bad dialog rectangle";
                    return false;
                }
            // The whole line has been checked by now, so a bad rectangle neither creates a dialog
            // nor wipes an earlier one with the same id, which the next line resets.
            dlg = &m_dialogs[UINT(v[0])];
            *dlg = CDialogTemplate{};
            dlg->x = int(v[1]);
            dlg->y = int(v[2]);
            dlg->cx = int(v[3]);
            dlg->cy = int(v[4]);
            return true;
        }
        if (!dlg) {
            *why = "expected DIALOG";
            return false;
        }
        if (t[0] == "END" && t.size() == 1) {
            dlg = nullptr;
            return true;
        }
        if ((t[0] == "STYLE" || t[0] == "CAPTION") && t.size() == 2 && IsString(t[1])) {
            (t[0] == "STYLE" ? dlg->style : dlg->caption) = StringValue(t[1]);
            return true;
        }
        if (t[0] == "FONT" && t.size() == 3 && ParseInt(t[1], 1, 1000, &v[0]) && IsString(t[2])) {
            dlg->nFontSize = int(v[0]);
            dlg->fontName = StringValue(t[2]);
            return true;
        }
        // Any first word is accepted as the kind of control; the seven tokens and the five numbers
        // decide whether the line is valid.
        if (t.size() == 7) {
            CDialogItem item;
            item.kind = t[0];
            // An unquoted second token, such as a resource id, is kept as text exactly as written.
            item.text = IsString(t[1]) ? StringValue(t[1]) : t[1];
            // Unlike the ids of dialogs, a control's id may be -1. A bad number here or in the
            // rectangle falls through to the general error below.
            bool good = ParseInt(t[2], -1, 65535, &v[0]);
            for (int i = 1; good && i < 5; ++i) good = ParseInt(t[size_t(i) + 2], -32768, 32767, &v[i]);
            if (good) {
                item.nID = int(v[0]);
                item.x = int(v[1]);
                item.y = int(v[2]);
                item.cx = int(v[3]);
                item.cy = int(v[4]);
                dlg->items.push_back(item);
                return true;
            }
        }
        *why = "expected STYLE, CAPTION, FONT, a control (KIND TEXT ID X Y CX CY) or END";
        return false;
    });
    if (ok && dlg) {
        *error = "dialog has no END";
        return false;
    }
    return ok;
}

bool CResources::LoadFolder(const std::string& dir, std::string* error) {
    // Empties everything first, so nothing from a folder loaded earlier mixes with this one. After
    // a failure, whatever was parsed before the error stays in the tables.
    Clear();
    // An empty name becomes the current folder; joined as it is, it would give /strings.txt in the
    // root folder.
    m_strFolder = dir.empty() ? "." : dir;
    struct Part {
        const char* file;
        bool (CResources::*parse)(const std::string&, std::string*);
    };
    const Part parts[] = {{"strings.txt", &CResources::ParseStrings},
                          {"menus.txt", &CResources::ParseMenus},
                          {"accelerators.txt", &CResources::ParseAccelerators},
                          {"dialogs.txt", &CResources::ParseDialogs}};
    for (const Part& p : parts) {
        std::string path = m_strFolder + "/" + p.file;
        std::string text;
        std::string why;
        const ReadResult read = ReadFile(path, &text, &why);
        // An absent file just leaves its table empty, so even a folder with none of the four loads
        // with success.
        if (read == ReadResult::kMissing) continue;
        // The read result is tested first, so a parser never sees the text of a refused file.
        // Either way why holds the reason, and the path is put in front of it.
        if (read == ReadResult::kRefused || !(this->*p.parse)(text, &why)) {
            *error = path + ": " + why;
            return false;
        }
    }
    return true;
}

// The installed data folder as seen from the program's folder (the build
// says which for its layout).
#ifndef PEXA_DATADIR_FROM_BINDIR
#define PEXA_DATADIR_FROM_BINDIR "../share/pexa"
#endif

std::string AfxExecutableDir() {
    char exe[4096];
    // readlink does not add a terminating zero, so one byte is held back for the one written
    // below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = 0;
    const std::string path(exe);
    const size_t slash = path.find_last_of('/');
    // For /usr/bin/pexa this gives /usr/bin, without the slash at the end. An empty result tells
    // the caller that the folder is not known.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string AfxFindResourceFolder() {
    // A folder counts as found when it has a strings.txt, although LoadFolder itself can do
    // without that file.
    auto has = [](const std::string& dir) {
        struct stat st {};
        return stat((dir + "/strings.txt").c_str(), &st) == 0;
    };
    // A non-empty PEXA_RESOURCES wins over every other place and is returned without looking for
    // strings.txt in it.
    if (const char* env = std::getenv("PEXA_RESOURCES"); env && *env) return env;
    if (const std::string dir = AfxExecutableDir(); !dir.empty()) {
        // With the default layout and a program in /usr/bin, the first candidate is
        // /usr/bin/../share/pexa/resources and the second /usr/bin/resources.
        for (const std::string& cand : {dir + "/" PEXA_DATADIR_FROM_BINDIR "/resources", dir + "/resources"})
            if (has(cand)) return cand;
    }
#ifdef PEXA_INSTALL_DATADIR
    if (has(std::string(PEXA_INSTALL_DATADIR) + "/resources"))
        return std::string(PEXA_INSTALL_DATADIR) + "/resources";
#endif
    // The last resort is relative to the current folder and is not checked, so the returned folder
    // need not exist.
    return "resources";
}

UINT AfxKeyFromName(const std::string& name) { return input::KeyCodeFromName(name); }
