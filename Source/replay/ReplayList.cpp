// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReplayList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "replay/ReplayFolder.h"

namespace {

// How much of a replay's end is read for its summary lines: some twenty
// games' worth.
constexpr off_t kTailBytes = 16 * 1024;
constexpr const char kSummary[] = "# summary ";
constexpr const char kKeepSuffix[] = ".keep";

// Anything but a readable regular file gives an empty text and leaves *bytes as the caller set it;
// a failed read also gives an empty text, but with the size set.
std::string Tail(const std::string& path, uintmax_t* bytes) {
    std::string text;
    // O_NONBLOCK keeps the open from waiting on a named pipe with no writer; the S_ISREG test
    // below then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        *bytes = uintmax_t(st.st_size);
        // A file of 20000 bytes is read from 3616 on; one of 10000 would give -6384, which becomes
        // 0, so it is read whole.
        const off_t from = std::max<off_t>(st.st_size - kTailBytes, 0);
        text.resize(size_t(st.st_size - from));
        const ssize_t n = ::pread(fd, text.data(), text.size(), from);
        // pread may return fewer bytes than asked, or -1; without this cut the text would end in
        // null bytes.
        text.resize(n > 0 ? size_t(n) : 0);
        // A line cut by the start of the part read is no line.
        if (from > 0) {
            const size_t nl = text.find('\n');
            text.erase(0, nl == std::string::npos ? text.size() : nl + 1);
        }
    }
    ::close(fd);
    return text;
}

// "pexa-YYYY-MM-DD-HHMMSS..." -> "YYYY-MM-DD HH:MM:SS".
std::string DateOfName(const std::string& name) {
    // The name must have passed IsReplayName, since substr throws on one shorter than 5
    // characters. "pexa-2026-03-04-050607-2.demo" gives "2026-03-04-050607", then "2026-03-04
    // 05:06:07"; the run number falls outside the 17 characters.
    const std::string s = name.substr(5, 17);
    return s.substr(0, 10) + " " + s.substr(11, 2) + ":" + s.substr(13, 2) + ":" + s.substr(15, 2);
}

}  // namespace

long ReplayListing::GameTicks() const {
    long ticks = 0;
    for (const GameSummary& g : games) ticks += g.ticks;
    return ticks;
}

std::string ReplayListing::Result() const {
    if (games.empty()) return "unfinished";
    // One destroyed boss in any of the games decides the result, even when a later game was lost.
    const bool boss = std::any_of(games.begin(), games.end(), [](const GameSummary& g) { return g.bossDestroyed; });
    const std::string what = boss ? "boss destroyed" : games.back().over ? "game over" : "unfinished";
    if (games.size() == 1) return what;
    return std::to_string(games.size()) + " games, " + (boss ? what : std::string("game over"));
}

ReplayListing ReadReplayListing(const std::string& dir, const std::string& name) {
    ReplayListing r;
    r.name = name;
    r.path = dir + "/" + name;
    r.date = IsReplayName(name) ? DateOfName(name) : std::string();
    struct stat st {};
    // The mark counts by its presence alone; its content is never read.
    r.kept = ::lstat((r.path + kKeepSuffix).c_str(), &st) == 0;
    const std::string text = Tail(r.path, &r.bytes);
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        // A line not yet ended is not read.
        if (nl == std::string::npos) break;
        // The - 1 leaves out the array's closing null, which no line of the file holds.
        if (text.compare(pos, sizeof kSummary - 1, kSummary) == 0) {
            GameSummary g;
            std::string why;
            const size_t at = pos + sizeof kSummary - 1;
            // A summary line that does not parse is passed over, and the games around it still
            // count.
            if (ParseSummaryJson(text.substr(at, nl - at), &g, &why)) r.games.push_back(g);
        }
        pos = nl + 1;
    }
    return r;
}

std::vector<ReplayListing> ListReplays(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code forms, a missing or unreadable folder gives an empty list instead of an
    // exception.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (IsReplayName(name) && it->is_regular_file(ec)) names.push_back(std::move(name));
    }
    names = SortReplayNames(std::move(names));
    std::vector<ReplayListing> out;
    out.reserve(names.size());
    // The sorted names run oldest first, so walking them backwards puts the newest at the top.
    for (auto it = names.rbegin(); it != names.rend(); ++it) out.push_back(ReadReplayListing(dir, *it));
    return out;
}

std::string TicksAsTime(long ticks) {
    // Negative ticks count as 0 and part seconds are dropped: 1499 ticks give 74 s, "1:14"; 73000
    // give 3650 s, "1:00:50".
    const long s = std::max(ticks, 0L) / 20;
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

bool SetReplayKept(const std::string& path, bool kept, std::string* error) {
    const std::string mark = path + kKeepSuffix;
    if (!kept) {
        // A mark that is already gone counts as cleared.
        if (::unlink(mark.c_str()) == 0 || errno == ENOENT) return true;
        *error = "cannot remove " + mark + ": " + std::strerror(errno);
        return false;
    }
    // Without O_EXCL, marking a kept replay again succeeds; O_NOFOLLOW makes the open fail when
    // the mark is a symbolic link.
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = "cannot write " + mark + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool DeleteReplay(const std::string& path, std::string* error) {
    // The replay goes before its mark, so a replay that cannot be removed stays kept. A missing
    // replay is no error, so a second call can still remove a mark left behind.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        *error = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::unlink((path + kKeepSuffix).c_str()) != 0 && errno != ENOENT) {
        *error = "cannot remove " + path + kKeepSuffix + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
