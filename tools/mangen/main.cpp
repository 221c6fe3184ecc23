// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// pexa_mangen TEMPLATE OUTPUT: writes the manual page, the template with its
// settings line replaced by every setting of the settings table (section,
// key, default value and description), so the page never lists a setting the
// program does not have, nor misses one.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "config/Settings.h"

namespace {

// The line of the template that becomes the settings' list.
constexpr const char* kSettingsLine = ".\\\" pexa-mangen: settings";

// Text as roff prints it: backslashes and hyphens escaped, a line never
// starting with a control character.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string SettingsList() {
    std::string out;
    std::string section;
    for (const SettingDescription& d : DescribeSettings(PexaSettings{})) {
        if (d.section != section) {
            section = d.section;
            out += ".SS [" + Roff(section) + "]\n";
        }
        out += ".TP\n.B " + Roff(d.key) + "\n";
        std::string comment = Roff(d.comment);
        if (!comment.empty() && comment.back() != '.') comment += '.';
        out += comment + (d.value.empty() ? std::string(" Default: empty.\n") : " Default: \\fB" + Roff(d.value) + "\\fR.\n");
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pexa_mangen TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "pexa_mangen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream page;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        if (line == kSettingsLine) {
            page << SettingsList();
            replaced = true;
        } else {
            page << line << '\n';
        }
    }
    if (!replaced) {
        std::fprintf(stderr, "pexa_mangen: %s has no line '%s'\n", argv[1], kSettingsLine);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << page.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "pexa_mangen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
