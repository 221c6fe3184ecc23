// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's file error.
#pragma once

#include <string>

// Thrown when the file cannot be opened at all; carries the name and cause.
struct CFileException {
    std::string fileName;
    std::string cause;
    std::string Message() const { return fileName + ": " + cause; }
};
