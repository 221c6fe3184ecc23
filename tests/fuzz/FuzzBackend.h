// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend for fuzz targets, with message boxes swallowed: the
// readers report every bad input in a box, and millions of them would fill
// the headless backend's record and the fuzzer's output.
#pragma once

#include <memory>
#include <string>

#include "platform/headless/headless.h"

class QuietDialogs final : public plat::DialogService {
public:
    void MessageBox(const std::string&, const std::string&) override { ++boxes; }
    unsigned long boxes = 0;
};

// Installs the headless backend with quiet message boxes; returns its
// controls (alive while its services are installed).
inline plat::Headless* InstallQuietHeadless() {
    plat::HeadlessBackend backend = plat::CreateHeadlessBackend();
    backend.services.dialogs = std::make_shared<QuietDialogs>();
    plat::Install(std::move(backend.services));
    return backend.controls.get();
}
