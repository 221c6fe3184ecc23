// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/Demo.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "framework/RegularFile.h"

namespace {

// Turns demo text, from a file or from memory, into ticks one line at a time, and formats headers
// and ticks back into the same text. Opening a reader parses the header at once, so the seed and
// the rules are there before the first tick is asked for. File and memory share one path through
// the line splitter and differ only in whether the buffer can be refilled. An error ends the
// reader, and loading a whole demo is a loop over that reader.
constexpr size_t kReadBlock = 64 * 1024;
// An error quotes a bad field by this many characters at most.
constexpr size_t kQuoteMax = 32;

// Takes an optional '-' and one to ten digits; '+', blanks and a lone '-' are refused. The length
// limit keeps the sum far inside int64_t, so the range check can wait until after the loop:
// "-2147483648" passes, "2147483648" does not.
bool ParseSigned(std::string_view t, int32_t* out) {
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

// No sign is taken. Ten digits reach 9999999999 at most, which a uint64_t holds, so 4294967295
// passes and 4294967296 is refused rather than wrapped.
bool ParseUnsigned(std::string_view t, uint32_t* out) {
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

// 'field', its first characters only, other bytes than printable ASCII as
// \xNN: an error message stays short whatever the line held.
std::string Quote(std::string_view field) {
    std::string out = "'";
    size_t i = 0;
    // The length tested is that of the output, opening quote included, so 31 plain characters fit.
    // An escape begun at the limit is still written whole, which makes the result 39 bytes at
    // worst.
    for (; i < field.size() && out.size() < kQuoteMax; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (i < field.size()) out += "...";
    out += '\'';
    return out;
}

// One tick line: fields separated by single spaces.
bool ParseTick(std::string_view line, DemoTick* tick, std::string* why) {
    if (std::count(line.begin(), line.end(), ' ') < 2) {
        *why = "expected \"DX DY BUTTONS [KEY ...]\"";
        return false;
    }
    auto bad = [why](std::string text) {
        *why = std::move(text);
        return false;
    };
    tick->keys.clear();
    size_t start = 0;
    for (int k = 0;; ++k) {
        const size_t sp = line.find(' ', start);
        // Two spaces in a row or one at the end of the line give an empty field, which each of the
        // branches below refuses.
        const std::string_view f = line.substr(start, sp == std::string_view::npos ? sp : sp - start);
        int32_t buttons = 0;
        if (k == 0) {
            if (!ParseSigned(f, &tick->dx)) return bad("bad DX " + Quote(f));
        } else if (k == 1) {
            if (!ParseSigned(f, &tick->dy)) return bad("bad DY " + Quote(f));
        } else if (k == 2) {
            if (!ParseSigned(f, &buttons) || buttons < 0 || buttons > 3)
                return bad("bad BUTTONS " + Quote(f) + " (0 to 3)");
            tick->buttons = static_cast<uint8_t>(buttons);
        } else {
            // A field of any other length counts as a bad digit, so f[0] and f[1] are read only
            // when both exist. "1e" gives 1 * 16 + 14 = 30.
            const int hi = f.size() == 2 ? HexDigit(f[0]) : -1;
            const int lo = f.size() == 2 ? HexDigit(f[1]) : -1;
            if (hi < 0 || lo < 0) return bad("bad KEY " + Quote(f) + " (two hex digits)");
            tick->keys.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
        if (sp == std::string_view::npos) return true;
        start = sp + 1;
    }
}

}  // namespace

CDemoReader::CDemoReader() = default;

CDemoReader::~CDemoReader() {
    if (m_fd >= 0) ::close(m_fd);
}

bool CDemoReader::Open(const std::string& path, std::string* error) {
    std::string why;
    const int fd = OpenRegularFile(path, &why);
    if (fd < 0) {
        *error = path + ": " + why;
        return false;
    }
    // Stored before the header is read, so that the destructor closes the file even when the
    // header is refused.
    m_fd = fd;
    m_strPrefix = path + ": ";
    m_buffer.resize(kReadBlock);
    return ReadHeader(error);
}

bool CDemoReader::OpenText(std::string_view text, std::string* error) {
    m_text = text;
    // With the end already marked, Fill never touches the descriptor, which stays -1 here.
    m_bEof = true;
    return ReadHeader(error);
}

// Replaces the whole buffer, so it may be called only when m_text is used up; whatever part of a
// line it held must already be in m_line.
bool CDemoReader::Fill() {
    if (m_bEof) return false;
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) m_nReadErrno = errno;
            m_bEof = true;
            return false;
        }
        m_text = std::string_view(m_buffer.data(), size_t(n));
        m_nPos = 0;
        return true;
    }
}

// The next line into m_line without its LF; a last line without LF counts.
CDemoReader::Line CDemoReader::ReadLine() {
    m_line.clear();
    // Tells a last line without LF from no line at all: "a\nb" yields "a", "b", then kEnd, and a
    // final LF adds no empty line.
    bool any = false;
    for (;;) {
        if (m_nPos == m_text.size()) {
            if (!Fill()) {
                if (m_nReadErrno) return Line::kReadError;
                return any ? Line::kLine : Line::kEnd;
            }
        }
        any = true;
        const char* start = m_text.data() + m_nPos;
        const size_t avail = m_text.size() - m_nPos;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', avail));
        const size_t take = lf ? size_t(lf - start) : avail;
        // Checked before the append, so m_line never grows past the limit. The position is not
        // moved on, so a caller must stop here, as each does through Fail.
        if (m_line.size() + take > kDemoMaxLineBytes) return Line::kTooLong;
        m_line.append(start, take);
        m_nPos += take + (lf ? 1 : 0);
        if (lf) return Line::kLine;
    }
}

// Always false, so that ReadHeader can return it directly. Setting m_bDone makes each later Next
// return kEnd, so a bad line is reported once.
bool CDemoReader::Fail(const std::string& why, std::string* error) {
    *error = m_strPrefix + "line " + std::to_string(m_nLine) + ": " + why;
    m_bDone = true;
    return false;
}

bool CDemoReader::ReadHeader(std::string* error) {
    const char* const missing[2] = {"empty file", "expected \"seed N\""};
    for (int n = 0; n < 2; ++n) {
        const Line got = ReadLine();
        ++m_nLine;
        if (got == Line::kEnd) return Fail(missing[n], error);
        if (got == Line::kTooLong)
            return Fail("longer than " + std::to_string(kDemoMaxLineBytes) + " bytes", error);
        if (got == Line::kReadError) return Fail(std::strerror(m_nReadErrno), error);
        if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
        if (n == 0 && m_line != "pexa-demo 1")
            return Fail("not a demo (expected \"pexa-demo 1\")", error);
        if (n == 1 && (m_line.rfind("seed ", 0) != 0 ||
                       !ParseUnsigned(std::string_view(m_line).substr(5), &m_nSeed)))
            return Fail("expected \"seed N\" with N from 0 to 4294967295", error);
    }
    // The options, up to the first line that is none (kept for Next).
    for (;;) {
        const Line got = ReadLine();
        // A demo without ticks is valid. Next will ask again and get kEnd again.
        if (got == Line::kEnd) return true;
        ++m_nLine;
        if (got == Line::kTooLong)
            return Fail("longer than " + std::to_string(kDemoMaxLineBytes) + " bytes", error);
        if (got == Line::kReadError) return Fail(std::strerror(m_nReadErrno), error);
        if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
        if (m_line.rfind("option ", 0) != 0) {
            // The line is already read and counted, so Next must take it from m_line instead of
            // reading on. A blank or '#' line ends the options as well; an "option" line after it
            // would be parsed as a tick and refused.
            m_bPending = true;
            return true;
        }
        const std::string name = m_line.substr(7);
        if (!SetGameRule(&m_rules, name))
            return Fail("unknown option " + Quote(name) + " (known: respawn_keeps_lives, restart)", error);
    }
}

CDemoReader::Result CDemoReader::Next(DemoTick* out, std::string* error) {
    if (m_bDone) return kEnd;
    for (;;) {
        const Line got = m_bPending ? Line::kLine : ReadLine();
        if (got == Line::kEnd) {
            m_bDone = true;
            return kEnd;
        }
        if (!m_bPending) ++m_nLine;
        m_bPending = false;
        if (got == Line::kTooLong) {
            Fail("longer than " + std::to_string(kDemoMaxLineBytes) + " bytes", error);
            return kError;
        }
        if (got == Line::kReadError) {
            Fail(std::strerror(m_nReadErrno), error);
            return kError;
        }
        if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
        // Skipped lines were counted above, so the numbers in errors match the file.
        if (m_line.empty() || m_line[0] == '#') continue;
        std::string why;
        if (!ParseTick(m_line, out, &why)) {
            Fail(why, error);
            return kError;
        }
        return kTick;
    }
}

namespace {

bool ReadAll(CDemoReader& reader, Demo* out, std::string* error) {
    // Filled aside and moved out only at the end, so *out is untouched when a line is bad.
    Demo demo;
    demo.seed = reader.Seed();
    demo.rules = reader.Rules();
    DemoTick tick;
    for (;;) {
        switch (reader.Next(&tick, error)) {
            case CDemoReader::kTick:
                demo.ticks.push_back(tick);
                break;
            case CDemoReader::kEnd:
                *out = std::move(demo);
                return true;
            case CDemoReader::kError:
                return false;
        }
    }
}

}  // namespace

bool ParseDemo(const std::string& text, Demo* out, std::string* error) {
    CDemoReader reader;
    return reader.OpenText(text, error) && ReadAll(reader, out, error);
}

bool LoadDemo(const std::string& path, Demo* out, std::string* error) {
    CDemoReader reader;
    return reader.Open(path, error) && ReadAll(reader, out, error);
}

std::string FormatDemoHeader(uint32_t seed, const GameRules& rules) {
    std::string header = "pexa-demo 1\nseed " + std::to_string(seed) + "\n";
    for (const std::string& name : GameRuleNames(rules)) header += "option " + name + "\n";
    return header;
}

std::string FormatDemoTick(const DemoTick& tick) {
    static const char kHex[] = "0123456789abcdef";
    std::string line = std::to_string(tick.dx) + " " + std::to_string(tick.dy) + " " +
                       std::to_string(int(tick.buttons));
    // A copy, because the tick is const; sorting comes first because std::unique drops only
    // neighbours. Keys 1e, 02, 1e with movement 5, -3 and the left button become "5 -3 1 02 1e".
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
