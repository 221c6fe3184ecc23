// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TraceDump.h"

#include "support/RunProgram.h"

// Loads a trace as lines, unpacking it first when the path ends in .gz, and reports the first
// place where two loaded traces part.
std::vector<std::string> ReadLines(const std::string& path) {
    const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    return Lines(gz ? ReadGzipText(path) : ReadText(path));
}

std::string FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
    for (size_t t = 0; t < want.size() && t < got.size(); ++t) {
        if (want[t] == got[t]) continue;
        size_t i = 0;
        while (i < want[t].size() && i < got[t].size() && want[t][i] == got[t][i]) ++i;
        // Starts up to 60 characters before the difference: with i = 100 both excerpts begin at
        // 40. As i never passes either line's end, substr cannot throw.
        const size_t from = i > 60 ? i - 60 : 0;
        return "tick " + std::to_string(t + 1) + " differs:\n  want ..." + want[t].substr(from, 180) +
               "\n  got  ..." + got[t].substr(from, 180);
    }
    // Reached only when all lines that both traces have are equal.
    if (want.size() != got.size())
        return "want " + std::to_string(want.size()) + " ticks, got " + std::to_string(got.size());
    return "";
}
