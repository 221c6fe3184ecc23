// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/MessageText.h"

#include <cstdint>
#include <cstdio>

// Trims text and makes it fit to print inside a message. QuoteText walks its input one UTF-8
// sequence at a time, and a length of 0 from Utf8SequenceLength tells it to escape a single byte
// and go on, so broken input neither stops the loop nor reaches the output raw. TrimBlanks returns
// a view into the caller's text, which must stay alive as long as the result is used.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

size_t Utf8SequenceLength(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = [&](size_t i) { return uint8_t(s[i]); };
    const uint8_t c = b(0);
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF only continue a sequence, so
    // none of them is accepted as a first byte.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

std::string QuoteText(std::string_view text, size_t maxBytes) {
    std::string out = "\"";
    size_t used = 0;
    while (!text.empty()) {
        const size_t n = Utf8SequenceLength(text);
        const size_t step = n ? n : 1;
        // The limit counts bytes of the input; escapes can make the output up to four times as
        // long.
        if (used + step > maxBytes) {
            out += "...";
            break;
        }
        const char c = text[0];
        if (n == 1 && c == '"') {
            out += "\\\"";
        } else if (n == 1 && c == '\\') {
            out += "\\\\";
        } else if (n == 1 && c == '\n') {
            out += "\\n";
        } else if (n == 1 && c == '\t') {
            out += "\\t";
        } else if (n == 0 || (n == 1 && (uint8_t(c) < 0x20 || c == 0x7F)) ||
                   (n == 2 && uint8_t(text[0]) == 0xC2 && uint8_t(text[1]) < 0xA0)) {
            // Not UTF-8, or a C0/C1 control character.
            for (size_t i = 0; i < step; ++i) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(uint8_t(text[i])));
                out += hex;
            }
        } else {
            out.append(text.substr(0, n));
        }
        used += step;
        text.remove_prefix(step);
    }
    out += '"';
    return out;
}
