#include "replay/Demo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool ParseSigned(const std::string& t, int32_t* out) {
    size_t i = (t.size() > 1 && t[0] == '-') ? 1 : 0;
    if (i == t.size() || t.size() - i > 10) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
    }
    if (t[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool ParseUnsigned(const std::string& t, uint32_t* out) {
    if (t.empty() || t.size() > 10) return false;
    uint64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Fields separated by single spaces.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t sp = line.find(' ', start);
        out.push_back(line.substr(start, sp == std::string::npos ? std::string::npos : sp - start));
        if (sp == std::string::npos) break;
        start = sp + 1;
    }
    return out;
}

}  // namespace

bool ParseDemo(const std::string& text, Demo* out, std::string* error) {
    Demo demo;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1) {
            if (line != "pexa-demo 1") return fail("not a demo (expected \"pexa-demo 1\")");
            continue;
        }
        if (lineNo == 2) {
            if (line.rfind("seed ", 0) != 0 || !ParseUnsigned(line.substr(5), &demo.seed))
                return fail("expected \"seed N\" with N from 0 to 4294967295");
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = Split(line);
        if (f.size() < 3) return fail("expected \"DX DY BUTTONS [KEY ...]\"");
        DemoTick tick;
        int32_t buttons = 0;
        if (!ParseSigned(f[0], &tick.dx)) return fail("bad DX '" + f[0] + "'");
        if (!ParseSigned(f[1], &tick.dy)) return fail("bad DY '" + f[1] + "'");
        if (!ParseSigned(f[2], &buttons) || buttons < 0 || buttons > 3)
            return fail("bad BUTTONS '" + f[2] + "' (0 to 3)");
        tick.buttons = static_cast<uint8_t>(buttons);
        for (size_t k = 3; k < f.size(); ++k) {
            const std::string& key = f[k];
            int hi = key.size() == 2 ? HexDigit(key[0]) : -1;
            int lo = key.size() == 2 ? HexDigit(key[1]) : -1;
            if (hi < 0 || lo < 0) return fail("bad KEY '" + key + "' (two hex digits)");
            tick.keys.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
        demo.ticks.push_back(std::move(tick));
    }
    if (lineNo < 2) {
        ++lineNo;
        return fail(lineNo == 1 ? "empty file" : "expected \"seed N\"");
    }
    *out = std::move(demo);
    return true;
}

bool LoadDemo(const std::string& path, Demo* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        *error = path + ": read error";
        return false;
    }
    std::string why;
    if (!ParseDemo(ss.str(), out, &why)) {
        *error = path + ": " + why;
        return false;
    }
    return true;
}

std::string FormatDemoHeader(uint32_t seed) {
    return "pexa-demo 1\nseed " + std::to_string(seed) + "\n";
}

std::string FormatDemoTick(const DemoTick& tick) {
    static const char kHex[] = "0123456789abcdef";
    std::string line = std::to_string(tick.dx) + " " + std::to_string(tick.dy) + " " +
                       std::to_string(int(tick.buttons));
    std::vector<uint8_t> keys = tick.keys;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (uint8_t k : keys) {
        line += ' ';
        line += kHex[k >> 4];
        line += kHex[k & 15];
    }
    line += '\n';
    return line;
}
