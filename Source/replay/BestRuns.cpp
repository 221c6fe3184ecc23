// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/BestRuns.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "replay/ReplayFolder.h"

namespace {

// A file larger than this is no table of ours: only its start is read.
constexpr std::streamsize kMaxFileBytes = 256 * 1024;
// The header of a recording is read up to this far for its mark.
constexpr size_t kMaxHeaderBytes = 8192;

// Takes the text only as one whole decimal number of at least min; *out is untouched on failure.
// Overflow shows in errno, which strtol sets but does not clear, hence the reset before the call.
bool ReadLong(const std::string& text, long min, long* out) {
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The test of the first character refuses what strtol would let pass: "+5" or leading blanks.
    // A lone "-" fails earlier, as end then still points at it.
    if (errno != 0 || *end != '\0' || v < min || (text[0] != '-' && (text[0] < '0' || text[0] > '9')))
        return false;
    *out = v;
    return true;
}

// Checks digits and separators by position, not the calendar. The fixed width, largest unit first,
// is what lets RanksAbove compare dates as plain text.
bool IsDate(const std::string& s) {
    // YYYY-MM-DDTHH:MM:SS
    static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
    if (s.size() != sizeof kShape - 1) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (kShape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != kShape[i]) return false;
    }
    return true;
}

// One line of the file into *run and *other; false with why.
bool ParseLine(const std::string& line, BestRun* run, bool* other, std::string* why) {
    std::istringstream in(line);
    std::string table, replay, first, date, ticks, boss, result, extra;
    if (!(in >> table >> replay >> first >> date >> ticks >> boss >> result)) {
        *why = "not seven fields";
        return false;
    }
    // Fields are split at white space, so a replay name with a blank in it ends up here.
    if (in >> extra) {
        *why = "more than seven fields";
        return false;
    }
    if (table != "classic" && table != "other") {
        *why = "no table named " + table;
        return false;
    }
    *other = table == "other";
    // A replay is a bare file name or an absolute path: "a.rep" and "/runs/a.rep" pass,
    // "runs/a.rep" does not.
    if (replay.find_first_of("\t\r") != std::string::npos || (replay.find('/') != std::string::npos && replay[0] != '/') ||
        replay == "." || replay == "..") {
        *why = "not a replay's name: " + replay;
        return false;
    }
    run->replay = replay;
    if (!ReadLong(first, 1, &run->firstTick) || !ReadLong(ticks, 1, &run->ticks) ||
        !ReadLong(boss, 0, &run->bossTicks) || run->bossTicks > run->ticks) {
        *why = "a tick count out of range";
        return false;
    }
    if (!IsDate(date)) {
        *why = "not a date: " + date;
        return false;
    }
    run->date = date;
    // The result repeats what the boss's time says, as a cross-check: 0 boss ticks must read
    // "over", 1 or more "boss".
    if (result != (run->bossTicks > 0 ? "boss" : "over")) {
        *why = "the result " + result + " does not match the boss's time";
        return false;
    }
    return true;
}

// The order of steps matters: sorted first, so the better of two duplicates is met first, and cut
// to kSize last, so duplicates take no places.
void Order(std::vector<BestRun>* table) {
    std::stable_sort(table->begin(), table->end(), RanksAbove);
    // The same game twice (a file edited by hand) counts once.
    std::set<std::pair<std::string, long>> seen;
    std::erase_if(*table, [&](const BestRun& r) { return !seen.insert({r.replay, r.firstTick}).second; });
    if (table->size() > BestRunTables::kSize) table->resize(BestRunTables::kSize);
}

// Must write the fields in the order ParseLine reads them, with the result derived by the same
// rule, or the next load counts the line as damaged.
std::string Line(const char* table, const BestRun& r) {
    return std::string(table) + " " + r.replay + " " + std::to_string(r.firstTick) + " " + r.date + " " +
           std::to_string(r.ticks) + " " + std::to_string(r.bossTicks) + " " + (r.bossTicks > 0 ? "boss" : "over") +
           "\n";
}

// write may take only part of the text, so it goes on from what is done. A return of 0 counts as
// failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Whether the file at path has a line LoadBestRuns leaves out.
bool HasDamage(const std::string& path) {
    int damaged = 0;
    // The tables are dropped, only the count matters. A file that does not exist gives 0, so a
    // first save has nothing to keep.
    LoadBestRuns(path, &damaged);
    return damaged > 0;
}

}  // namespace

// Games with a boss time come first, the shortest leading: 300 boss ticks beat 400, and both beat
// any game without one. Among those without, more ticks win. Equal runs give false both ways, as
// the sort and upper_bound require.
bool RanksAbove(const BestRun& a, const BestRun& b) {
    const bool bossA = a.bossTicks > 0;
    const bool bossB = b.bossTicks > 0;
    if (bossA != bossB) return bossA;
    if (bossA && a.bossTicks != b.bossTicks) return a.bossTicks < b.bossTicks;
    if (!bossA && a.ticks != b.ticks) return a.ticks > b.ticks;
    // Of two equal games, the one played first keeps its place.
    return a.date < b.date;
}

// Returns the place from 0, or -1 if the run is already in the table or ranks too low. The table
// must already be in RanksAbove order, as LoadBestRuns leaves it, for the binary search to hold.
int AddBestRun(BestRunTables* tables, const BestRun& run, bool other) {
    std::vector<BestRun>& table = other ? tables->other : tables->classic;
    for (const BestRun& r : table)
        if (r.replay == run.replay && r.firstTick == run.firstTick) return -1;
    const auto at = std::upper_bound(table.begin(), table.end(), run, RanksAbove);
    const auto place = int(at - table.begin());
    // In a full table a place of kSize lies past the last row. Below that, the cut after the
    // insert can only drop an older run, never the new one.
    if (size_t(place) >= BestRunTables::kSize) return -1;
    table.insert(at, run);
    if (table.size() > BestRunTables::kSize) table.resize(BestRunTables::kSize);
    return place;
}

std::vector<std::string> BestRunReplays(const BestRunTables& tables) {
    std::vector<std::string> names;
    for (const auto* table : {&tables.classic, &tables.other})
        for (const BestRun& r : *table) names.push_back(r.replay);
    // unique removes only neighbours, so the names are sorted first. One replay can stand in
    // several rows, with different first ticks or in both tables.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Puts the table beside the replays folder: "/x/replays" gives "/x/best-runs.txt". The tail is cut
// by length without being compared, so this relies on DefaultReplayFolder ending in it. Empty if
// the folder is no longer than the tail.
std::string DefaultBestRunsPath() {
    std::string dir = DefaultReplayFolder();
    const std::string tail = "/replays";
    if (dir.size() <= tail.size()) return {};
    dir.resize(dir.size() - tail.size());
    return dir + "/best-runs.txt";
}

// A file that cannot be opened gives empty tables and no damage. Bad lines are counted and
// skipped, and *why gets the first reason; both out pointers may be null.
BestRunTables LoadBestRuns(const std::string& path, int* damaged, std::string* why) {
    BestRunTables tables;
    int bad = 0;
    std::string first;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::string text(size_t(kMaxFileBytes), '\0');
        in.read(text.data(), kMaxFileBytes);
        text.resize(size_t(in.gcount()));
        // After a short read the stream has already failed and peek gives eof; only a file with at
        // least one byte beyond the limit counts as damaged here.
        if (in.peek() != std::char_traits<char>::eof()) {
            ++bad;
            first = "longer than " + std::to_string(kMaxFileBytes) + " bytes";
        }
        long number = 0;
        for (size_t pos = 0; pos < text.size();) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) nl = text.size();
            std::string line = text.substr(pos, nl - pos);
            pos = nl + 1;
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            BestRun run;
            bool other = false;
            std::string reason;
            // Tested before parsing, because strtol would take the zero for the end of the text
            // and "12", zero, "x" would read as 12.
            if (line.find('\0') != std::string::npos) {
                reason = "a zero byte";
            } else if (ParseLine(line, &run, &other, &reason)) {
                (other ? tables.other : tables.classic).push_back(std::move(run));
                continue;
            }
            if (bad++ == 0 && first.empty()) first = "line " + std::to_string(number) + ": " + reason;
        }
    }
    // Lines may stand in any order in the file; AddBestRun and the places depend on this sort.
    Order(&tables.classic);
    Order(&tables.other);
    if (damaged) *damaged = bad;
    if (why) *why = first;
    return tables;
}

// The new table is written whole to a temporary file and then renamed over the old one, so a
// failed write leaves the old table in place. On failure *error is set, so it must not be null.
bool SaveBestRuns(const std::string& path, const BestRunTables& tables, std::string* error) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // The folder, made as the replays folder is.
    for (size_t i = 1; i <= dir.size(); ++i) {
        // Makes one folder per prefix: for "/a/b" first "/a", then "/a/b". Starting at 1 skips the
        // empty prefix before a leading slash.
        if (i < dir.size() && dir[i] != '/') continue;
        if (::mkdir(dir.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "pexa: cannot create " + dir.substr(0, i) + ": " + std::strerror(errno);
            return false;
        }
    }
    if (HasDamage(path)) {
        // What could not be read stays beside the new table.
        const std::string keep = path + ".damaged";
        ::unlink(keep.c_str());
        // A second name for the old file: the later rename replaces only path, and the old content
        // lives on under keep. link refuses an existing name, hence the unlink before it.
        if (::link(path.c_str(), keep.c_str()) != 0) {
            *error = "pexa: " + path + " has lines that cannot be read and cannot be kept as " + keep + ": " +
                     std::strerror(errno);
            return false;
        }
    }
    std::string text = "# pexa best runs: TABLE REPLAY FIRST_TICK DATE TICKS BOSS_TICKS RESULT\n";
    for (const BestRun& r : tables.classic) text += Line("classic", r);
    for (const BestRun& r : tables.other) text += Line("other", r);
    // In the same folder, since rename cannot cross file systems; the process id keeps two running
    // programs off each other's file.
    const std::string temp = path + ".new-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = "pexa: cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    // Synced before the rename, so that the final name does not come to stand for data not yet on
    // the disk.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    const int saved = errno;
    // close stands first in the condition, so the descriptor is closed even when the write failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        *error = "pexa: cannot write " + path + ": " + std::strerror(ok ? errno : saved);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Local time in the shape IsDate accepts. tm counts years from 1900 and months from 0: 126 and 0
// give 2026-01.
std::string BestRunDate(std::time_t t) {
    std::tm tm {};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Returns the tick after the header's mark, 0 when the mark has no positive number, and -1 when
// there is no mark or the file cannot be read.
long TakenOverTick(const std::string& recordingPath) {
    std::ifstream in(recordingPath, std::ios::binary);
    std::string line;
    size_t read = 0;
    while (read < kMaxHeaderBytes && std::getline(in, line)) {
        read += line.size() + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view rest = line;
        const bool comment = !rest.empty() && rest[0] == '#';
        if (comment) rest.remove_prefix(1);
        while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
        constexpr std::string_view kMark = "taken_over";
        if (rest.substr(0, kMark.size()) == kMark) {
            rest.remove_prefix(kMark.size());
            // The mark must end here, so a longer word beginning the same way is passed over. "#
            // taken_over: 1200" gives 1200.
            if (rest.empty() || rest[0] == ' ' || rest[0] == '\t' || rest[0] == ':' || rest[0] == '=') {
                while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t' || rest[0] == ':' || rest[0] == '='))
                    rest.remove_prefix(1);
                const long tick = std::strtol(std::string(rest).c_str(), nullptr, 10);
                return tick > 0 ? tick : 0;
            }
            continue;
        }
        // The header ends with the first tick line (it begins with a digit
        // or a sign).
        if (!comment && !rest.empty() && (rest[0] == '-' || (rest[0] >= '0' && rest[0] <= '9'))) break;
    }
    return -1;
}
