// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots: the frame shown last, saved as an 8-bit BMP with its palette
// under the next free name pexa-NNNN.bmp of a folder, never overwriting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// The bytes of an 8-bit bottom-up BMP: 14-byte file header, 40-byte info
// header, 256 colours, rows padded to 4 bytes. pixels: width x height
// palette indexes, top row first; palette: 256 entries (missing ones black).
std::vector<uint8_t> EncodeBmp8(const uint8_t* pixels, int width, int height,
                                const std::vector<plat::PaletteEntry>& palette);

// Creates dir/pexa-NNNN.bmp for the lowest free NNNN (0000 to 9999), and dir
// with its missing parents first (as mkdir -p does); each
// name is created exclusively, so an existing file is never touched. Returns
// the path, or "" with a reason.
std::string SaveScreenshotBmp(const std::string& dir, const std::vector<uint8_t>& bytes,
                              std::string* error);

// Saves what the display shows now into dir ("" for the working directory);
// false with a reason when nothing has been shown yet or the file cannot be
// written.
bool SaveScreenshot(const std::string& dir, std::string* path, std::string* error);

// What the screen says for a screenshot: "Saved pexa-0003.bmp" for a path,
// else "No screenshot: " and the reason of SaveScreenshot's error in a few
// words ("Read-only file system"), short enough for the notice corner.
std::string ScreenshotNotice(const std::string& path, const std::string& error);
