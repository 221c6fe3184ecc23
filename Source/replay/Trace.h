// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Trace files: the game state after every tick, one JSON object a line, keys
// in a fixed order, no spaces, integers only:
// {"tick":T,"title":B,"over":B,"frame":F,"player":[...17 fields...],
//  "blink":[b,n],"back":top,"enemies":[[k,...],...],"shots":[...],
//  "items":[...],"eblasts":[...],"pblasts":[...],"splinters":[...],
//  "fires":[...],"sounds":["name.wav",...]}
// Object lists hold the occupied slots in ascending slot order.
#pragma once

#include <string>
#include <vector>

class CPexaView;

// One line (without the LF) for tick T, with the sounds played in it.
std::string FormatTraceLine(long nTick, const CPexaView& view, const std::vector<std::string>& sounds);
