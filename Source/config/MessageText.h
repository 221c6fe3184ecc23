// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Text from files and the command line: blanks trimmed, and quoted into a
// message line (bounded, and safe to print on a terminal).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// text in double quotes, cut to at most maxBytes of it (at a character
// boundary, then "..."); control characters, quotes, backslashes and bytes
// that are not UTF-8 are written as \n, \", \\ or \xNN.
std::string QuoteText(std::string_view text, size_t maxBytes = 40);

// The length of the valid UTF-8 sequence at the start of s (1 to 4), or 0
// when s does not start with one (overlong forms, surrogates and code points
// above U+10FFFF are not valid).
size_t Utf8SequenceLength(std::string_view s);

// s without the spaces and tabs at either end.
std::string_view TrimBlanks(std::string_view s);
