// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScopedEnv.h"

#include <cstdlib>

// Undoes the changes made through Set and Unset, which both call Remember before they touch the
// environment; a name that did not exist before is removed again.
ScopedEnv::~ScopedEnv() {
    for (const auto& [name, old] : m_old) {
        if (old.first) {
            setenv(name.c_str(), old.second.c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void ScopedEnv::Set(const char* name, const std::string& value) {
    Remember(name);
    setenv(name, value.c_str(), 1);
}

void ScopedEnv::Unset(const char* name) {
    Remember(name);
    unsetenv(name);
}

void ScopedEnv::Remember(const char* name) {
    // The first value recorded wins, so setting a name twice still restores the original.
    if (m_old.count(name) != 0) return;
    const char* v = getenv(name);
    m_old[name] = {v != nullptr, v != nullptr ? v : ""};
}
