// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu's Replays page: the recent replays of the folder and the
// best games, each opening a page of its own with Watch, Keep and Delete.
#include <sys/stat.h>

#include <algorithm>

#include "app/OptionsMenu.h"
#include "app/WatchReplay.h"

#include <cstdio>
#include "replay/BestRuns.h"
#include "replay/ReplayList.h"

namespace {

// Builds the list page and the page of a single replay, and carries out what is chosen there.
// RefreshReplays fills the menu items and m_replayEntries together, so an item's entry number is
// an index into that vector; OpenReplay stores the number in m_nReplay, and DoReplayAction works
// on the entry it names. A rebuild therefore makes older numbers meaningless. Deleting takes two
// passes through DoReplayAction, with m_nConfirmDelete holding the armed line in between.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "YYYY-MM-DDTHH:MM:SS" -> "YYYY-MM-DD HH:MM".
std::string ShortDate(const std::string& date) {
    std::string s = date.substr(0, 16);
    // A date of ten characters or fewer has no separator to replace and passes through as it is,
    // an empty one included.
    if (s.size() > 10) s[10] = ' ';
    return s;
}

std::string BestResult(const BestRun& r) {
    return r.bossTicks > 0 ? "boss in " + TicksAsTime(r.bossTicks) : "game over";
}

}  // namespace

void COptionsMenu::RefreshReplays() {
    m_replayEntries.clear();
    m_nReplay = -1;
    std::vector<Item>& page = m_items[int(Page::kReplays)];
    page.clear();
    auto heading = [&](const char* label) {
        Item item;
        item.kind = Kind::kHeading;
        item.label = label;
        page.push_back(item);
    };
    auto none = [&](const char* label) {
        Item item;
        item.kind = Kind::kInfo;
        item.label = label;
        page.push_back(item);
    };
    // The entry number is read before the push, so it is the index the entry is about to get: 0
    // for the first replay listed, then 1, on through both best tables.
    auto add = [&](ReplayEntry entry, std::string label, std::string value) {
        Item item;
        item.kind = Kind::kReplay;
        item.label = std::move(label);
        item.text = std::move(value);
        item.entry = int(m_replayEntries.size());
        m_replayEntries.push_back(std::move(entry));
        page.push_back(item);
    };

    heading("Recent replays");
    const std::vector<ReplayListing> replays =
        m_info.replaysDir.empty() ? std::vector<ReplayListing>{} : ListReplays(m_info.replaysDir);
    for (const ReplayListing& r : replays) {
        ReplayEntry e;
        e.path = r.path;
        e.name = r.name;
        e.kept = r.kept;
        const bool current = r.path == m_info.currentReplay;
        // A replay without any game in it has no length to add up and shows a dash.
        const std::string length = r.games.empty() ? "-" : TicksAsTime(r.GameTicks());
        const std::string result = current ? "this run" : r.Result();
        e.facts = {{"Date", r.date}, {"Length", length}, {"Result", result}};
        if (r.games.size() > 1) e.facts.push_back({"Games", std::to_string(r.games.size())});
        std::string value = result + (r.kept ? ", kept" : "");
        add(std::move(e), r.date.substr(0, 16) + "  " + length, std::move(value));
    }
    // An empty list has two causes, and the line tells them apart: no folder is configured, or the
    // folder holds no replays.
    if (replays.empty()) none(m_info.replaysDir.empty() ? "(no replays folder)" : "(none yet)");

    const BestRunTables tables =
        m_info.bestRunsFile.empty() ? BestRunTables{} : LoadBestRuns(m_info.bestRunsFile);
    // Shared by both tables; place starts again at 0 for each, so each table's first row is
    // numbered 1.
    auto table = [&](const std::vector<BestRun>& runs) {
        int place = 0;
        for (const BestRun& r : runs) {
            ReplayEntry e;
            // A bare file name belongs to the replays folder, while a name with a slash is used as
            // the path it is: "a" in folder "/r" becomes "/r/a", but "/x/a" stays.
            e.path = r.replay.find('/') == std::string::npos ? m_info.replaysDir + "/" + r.replay : r.replay;
            // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is
            // kept.
            e.name = r.replay.substr(r.replay.rfind('/') + 1);
            e.startTick = r.firstTick;
            // Without a replays folder a bare name would have become "/name", a path in the root
            // directory, so it counts as gone whatever lies there.
            e.gone = (m_info.replaysDir.empty() && r.replay.find('/') == std::string::npos) || !Exists(e.path);
            // For these rows the kept mark is read from a file beside the replay, with ".keep"
            // added to its full name.
            e.kept = Exists(e.path + ".keep");
            e.facts = {{"Date", ShortDate(r.date)},
                       {"Length", TicksAsTime(r.ticks)},
                       {"Result", BestResult(r)},
                       {"From tick", std::to_string(r.firstTick)}};
            std::string value = e.gone ? "replay gone" : BestResult(r);
            add(std::move(e), std::to_string(++place) + ". " + ShortDate(r.date) + "  " + TicksAsTime(r.ticks),
                std::move(value));
        }
        if (runs.empty()) none("(none yet)");
    };
    heading("Best games");
    table(tables.classic);
    heading("Other games (optional rules, taken over)");
    table(tables.other);

    Item back;
    back.kind = Kind::kBack;
    back.label = "Back";
    page.push_back(back);
}

void COptionsMenu::OpenReplay(int entry) {
    if (entry < 0 || size_t(entry) >= m_replayEntries.size()) return;
    // Remembered before the page changes, so that a delete can put the selection back on the list
    // line the replay was opened from.
    m_nReplayLine = m_nSelected;
    const ReplayEntry& e = m_replayEntries[size_t(entry)];
    std::vector<Item>& page = m_items[int(Page::kReplay)];
    page.clear();
    auto info = [&](std::string label, std::string text) {
        Item item;
        item.kind = Kind::kInfo;
        item.label = std::move(label);
        item.text = std::move(text);
        page.push_back(item);
    };
    auto action = [&](const char* label, Action a) {
        Item item;
        item.kind = Kind::kAction;
        item.label = label;
        item.action = a;
        page.push_back(item);
    };
    info(e.name, "");
    for (const auto& [label, value] : e.facts) info(label, value);
    // A replay that is gone gets a plain line in place of the three actions, so its page has
    // nothing to choose but Back.
    if (e.gone) {
        info("Replay", "gone");
    } else {
        action("Watch", Action::kWatch);
        action("Keep", Action::kKeep);
        action("Delete", Action::kDelete);
    }
    Item back;
    back.kind = Kind::kBack;
    back.label = "Back";
    page.push_back(back);
    Go(Page::kReplay);
    m_nReplay = entry;
}

// Returns true only when a delete was armed, so the caller can tell whether there was anything to
// call off. The armed line is an index into the page's items: for a recent replay with one game,
// the name is 0, the facts 1 to 3, Watch 4, Keep 5 and Delete 6.
bool COptionsMenu::CancelReplayAction() {
    if (m_nConfirmDelete < 0) return false;
    Item& item = m_items[int(Page::kReplay)][size_t(m_nConfirmDelete)];
    item.label = "Delete";
    m_nConfirmDelete = -1;
    m_strNote = "Not deleted";
    return true;
}

void COptionsMenu::DoReplayAction(Action action) {
    if (m_nReplay < 0 || size_t(m_nReplay) >= m_replayEntries.size()) return;
    ReplayEntry& e = m_replayEntries[size_t(m_nReplay)];
    // A delete waits for a second Enter on the same item; anything else
    // calls it off.
    const bool confirmed = action == Action::kDelete && m_nConfirmDelete == m_nSelected;
    if (m_nConfirmDelete >= 0 && !confirmed) CancelReplayAction();
    std::string error;
    switch (action) {
    case Action::kWatch: {
        // Path and tick are copied so that nothing after Close reads the entry through e.
        const std::string path = e.path;
        const long tick = e.startTick;
        Close();
        // The one place the viewer is called from.
        if (watch) {
            watch(path, tick);
        } else if (std::string why; !WatchReplay(path, tick, &why)) {
            std::fprintf(stderr, "pexa: cannot watch %s: %s\n", path.c_str(), why.c_str());
        }
        return;
    }
    case Action::kKeep:
        // The flag flips only after the change has succeeded, so the entry keeps its old state on
        // a failure.
        if (SetReplayKept(e.path, !e.kept, &error)) {
            e.kept = !e.kept;
            m_strNote = e.kept ? "Kept: the rotation leaves it" : "No longer kept";
        } else {
            m_strNote = error;
        }
        return;
    case Action::kDelete:
        // Checked before the confirmation, so the replay of the current run never gets as far as
        // being armed.
        if (e.path == m_info.currentReplay) {
            m_strNote = "This run is being recorded into it; not deleted";
            return;
        }
        if (!confirmed) {
            m_nConfirmDelete = m_nSelected;
            m_items[int(Page::kReplay)][size_t(m_nSelected)].label = "Delete: Enter again to confirm";
            m_strNote = "Delete " + e.name + " for good? Enter: delete   Esc: keep it";
            return;
        }
        // Disarmed before the attempt: after a failed delete the label goes back to "Delete" and
        // two fresh presses are needed.
        m_nConfirmDelete = -1;
        if (!DeleteReplay(e.path, &error)) {
            m_items[int(Page::kReplay)][size_t(m_nSelected)].label = "Delete";
            m_strNote = error;
            return;
        }
        {
            // Copied before leaving the page, because e refers into m_replayEntries and a
            // RefreshReplays would destroy the entry.
            const std::string name = e.name;
            const int line = m_nReplayLine;
            Go(Page::kReplays);
            MoveTo(line);
            m_strNote = "Deleted " + name;
        }
        return;
    }
}
