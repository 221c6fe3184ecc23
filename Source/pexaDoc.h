// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The document: the game keeps nothing in it.
#pragma once

#include "framework/framework.h"

class CPexaDoc : public CDocument {
public:
    CPexaDoc() = default;
    ~CPexaDoc() override = default;

    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
    void AssertValid() const override;
    void Dump() const override;
};
DECLARE_DYNCREATE(CPexaDoc)
