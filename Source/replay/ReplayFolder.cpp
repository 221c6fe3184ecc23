// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReplayFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <tuple>

namespace {

// Names replay files by local time, creates them without overwriting and deletes the oldest. The
// name is the only record of a replay's age: ReplayName writes it, IsReplayName accepts just that
// pattern, and NameKey turns it back into a stamp and number for sorting, so file times play no
// part. A change to the pattern must be made in all three together. CreateReplayFile makes the
// folder and claims a free name; RotateReplays later thins the folder out, sparing the current
// replay and those marked as kept.
constexpr const char kPrefix[] = "pexa-";
constexpr const char kSuffix[] = ".demo";
constexpr const char kKeepSuffix[] = ".keep";
// "YYYY-MM-DD-HHMMSS"
constexpr size_t kStampLength = 17;

bool AllDigits(const std::string& s, size_t from, size_t count) {
    if (from + count > s.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The time stamp and the number of a replay's name (1 without one).
std::pair<std::string, long> NameKey(const std::string& name) {
    // Reads fixed positions, so the name must have passed at least the length and pattern checks
    // of IsReplayName.
    const size_t start = sizeof kPrefix - 1;
    const std::string stamp = name.substr(start, kStampLength);
    const size_t rest = start + kStampLength;
    long n = 1;
    // strtol stops at the suffix, so "-10.demo" gives 10. Compared as a number it sorts after 2,
    // which it would not as text.
    if (name[rest] == '-') n = std::strtol(name.c_str() + rest + 1, nullptr, 10);
    return {stamp, n};
}

// An unset, empty or relative value counts as absent, and DefaultReplayFolder goes on to its next
// choice.
std::string Absolute(const char* s) { return s && s[0] == '/' ? std::string(s) : std::string(); }

bool MakeFolder(const std::string& dir, std::string* error) {
    // Makes each parent in turn: "/a/b" creates "/a", then "/a/b". Starting at 1 keeps the leading
    // slash from giving an empty prefix.
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') continue;
        const std::string prefix = dir.substr(0, i);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "pexa: cannot create the replays folder " + prefix + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    // mkdir also reports EEXIST when a plain file has that name, so the result is checked once
    // more.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = "pexa: the replays folder " + dir + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::string DefaultReplayFolder() {
    if (std::string data = Absolute(std::getenv("XDG_DATA_HOME")); !data.empty()) return data + "/pexa/replays";
    if (std::string home = Absolute(std::getenv("HOME")); !home.empty())
        return home + "/.local/share/pexa/replays";
    return {};
}

std::string ReplayName(const std::tm& t, int n) {
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    std::string name = std::string(kPrefix) + stamp;
    if (n > 1) name += "-" + std::to_string(n);
    return name + kSuffix;
}

bool IsReplayName(const std::string& name) {
    const size_t start = sizeof kPrefix - 1;
    const size_t suffix = sizeof kSuffix - 1;
    if (name.size() < start + kStampLength + suffix || name.compare(0, start, kPrefix) != 0) return false;
    if (name.compare(name.size() - suffix, suffix, kSuffix) != 0) return false;
    // YYYY-MM-DD-HHMMSS
    if (!AllDigits(name, start, 4) || name[start + 4] != '-' || !AllDigits(name, start + 5, 2) ||
        name[start + 7] != '-' || !AllDigits(name, start + 8, 2) || name[start + 10] != '-' ||
        !AllDigits(name, start + 11, 6))
        return false;
    const size_t rest = start + kStampLength;
    const size_t end = name.size() - suffix;
    // Without a number the name ends right after the stamp.
    if (rest == end) return true;
    // "-N", N >= 2 without leading zeros
    return name[rest] == '-' && end - rest >= 2 && end - rest <= 7 && name[rest + 1] != '0' &&
           AllDigits(name, rest + 1, end - rest - 1) && NameKey(name).second >= 2;
}

std::vector<std::string> SortReplayNames(std::vector<std::string> names) {
    // Must come before the sort, since NameKey relies on the pattern.
    std::erase_if(names, [](const std::string& n) { return !IsReplayName(n); });
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NameKey(a) < NameKey(b); });
    return names;
}

bool CreateReplayFile(const std::string& dir, std::time_t now, std::string* path, std::string* error) {
    if (dir.empty()) {
        *error = "pexa: no home folder for the replays";
        return false;
    }
    if (!MakeFolder(dir, error)) return false;
    std::tm t {};
    localtime_r(&now, &t);
    for (int n = 1; n <= 1000; ++n) {
        const std::string candidate = dir + "/" + ReplayName(t, n);
        // O_EXCL makes the check and the creation one step, so two programs starting in the same
        // second cannot get the same file. The second one sees EEXIST and tries "-2".
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            *path = candidate;
            return true;
        }
        if (errno != EEXIST) {
            *error = "pexa: cannot write into the replays folder " + dir + ": " + std::strerror(errno);
            return false;
        }
    }
    *error = "pexa: the replays folder " + dir + " has no free name for this second";
    return false;
}

std::vector<std::string> RotateReplays(const std::string& dir, int keep, const std::string& current,
                                       const std::vector<std::string>& alsoKept) {
    std::vector<std::string> names;
    std::set<std::string> kept;
    for (const std::string& name : alsoKept) {
        // Accepts a bare name or a path directly under dir; a path elsewhere matches nothing here.
        if (name.find('/') == std::string::npos) kept.insert(name);
        else if (name.size() > dir.size() + 1 && name.compare(0, dir.size() + 1, dir + "/") == 0)
            kept.insert(name.substr(dir.size() + 1));
    }
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        const size_t k = sizeof kKeepSuffix - 1;
        // A file "X.demo.keep" protects "X.demo". Markers can come after their replay in the
        // listing, so nothing is deleted until the loop is done.
        if (name.size() > k && name.compare(name.size() - k, k, kKeepSuffix) == 0)
            kept.insert(name.substr(0, name.size() - k));
        else if (IsReplayName(name) && it->is_regular_file(ec))
            names.push_back(std::move(name));
    }
    names = SortReplayNames(std::move(names));
    std::vector<std::string> removed;
    const size_t newest = size_t(std::max(keep, 0));
    // The names run from oldest to newest: with 5 names and keep 3, only indexes 0 and 1 are
    // candidates. A protected one among them is skipped, and no newer replay goes in its place.
    for (size_t i = 0; i + newest < names.size(); ++i) {
        const std::string& name = names[i];
        if (kept.count(name) || name == current) continue;
        // A file that cannot be deleted is left out of the result and does not stop the others.
        if (::unlink((dir + "/" + name).c_str()) == 0) removed.push_back(name);
    }
    return removed;
}
